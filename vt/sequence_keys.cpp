#include "vt/sequence_keys.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vt/cp437.hpp"
#include "vt/sequence_parameters.hpp"

namespace newexp {
namespace {

using modifier::Ctrl;
using modifier::Shift;

// ---- The sequence tables, one per family ----

struct FinalKey {
  char final;
  TerminalKey key;
};

// The finals that CSI [1;m] <letter> and SS3 [m] <final> share: the cursor keys (SS3 in application
// mode), the keypad's centre, Home, End and F1-F4, as xterm, tmux, screen, rxvt and the Linux console
// send them.
constexpr std::array<FinalKey, 11> kCursorFinals = {{
    {'A', named_key(KeyName::Up)},
    {'B', named_key(KeyName::Down)},
    {'C', named_key(KeyName::Right)},
    {'D', named_key(KeyName::Left)},
    {'E', named_key(KeyName::Begin)},
    {'F', named_key(KeyName::End)},
    {'H', named_key(KeyName::Home)},
    {'P', named_key(KeyName::F1)},
    {'Q', named_key(KeyName::F2)},
    {'R', named_key(KeyName::F3)},
    {'S', named_key(KeyName::F4)},
}};

// CSI only: the Linux console's keypad centre, Shift-Tab and (lower case) rxvt's Shift-arrows.
constexpr std::array<FinalKey, 6> kCsiFinals = {{
    {'G', named_key(KeyName::Begin)},
    {'Z', named_key(KeyName::Tab, Shift)},
    {'a', named_key(KeyName::Up, Shift)},
    {'b', named_key(KeyName::Down, Shift)},
    {'c', named_key(KeyName::Right, Shift)},
    {'d', named_key(KeyName::Left, Shift)},
}};

// SS3 only: rxvt's Ctrl-arrows and xterm's keypad Tab.
constexpr std::array<FinalKey, 5> kSs3Finals = {{
    {'a', named_key(KeyName::Up, Ctrl)},
    {'b', named_key(KeyName::Down, Ctrl)},
    {'c', named_key(KeyName::Right, Ctrl)},
    {'d', named_key(KeyName::Left, Ctrl)},
    {'I', named_key(KeyName::Tab)},
}};

// The DEC keypad in application mode (after keypad transmit), as xterm sends it. Its operators, Enter
// and = are the same keys whatever Num Lock says; the digit and point keys arrive in this form only
// with Num Lock off (with Num Lock on terminals send the digits themselves), so they are the editing
// keys printed under the digits: 7 is Home, 1 End, 0 Ins, the point Del, 5 nothing.
//
// These are read so on every terminal with a DEC keypad, whatever its terminfo entry calls them: entries
// name them by the VT100's own arrangement of its keypad, not by where the keys sit. vt100, vt102, putty
// and mlterm give SS3 q (the key 1) to ka1, the upper left key, SS3 p (0) to kc1 and SS3 n (the point)
// to kc3, and vt100 and vt102 give the digits 4 to 8 to kf5-kf10: read as the entry names them, keypad
// End would be Home and keypad Up F10. Every other string of an entry still wins over the tables, and so
// do these where the entry's keypad sends none of them: F9 of the AT&T 386 console is SS3 X.
constexpr std::array<FinalKey, 18> kKeypadFinals = {{
    {'M', named_key(KeyName::Enter)},
    {'X', character_key('=')},
    {'j', character_key('*')},
    {'k', character_key('+')},
    {'l', character_key(',')},
    {'m', character_key('-')},
    {'o', character_key('/')},
    {'n', named_key(KeyName::Del)},    // .
    {'p', named_key(KeyName::Ins)},    // 0
    {'q', named_key(KeyName::End)},    // 1
    {'r', named_key(KeyName::Down)},   // 2
    {'s', named_key(KeyName::PgDn)},   // 3
    {'t', named_key(KeyName::Left)},   // 4
    {'u', named_key(KeyName::Begin)},  // 5
    {'v', named_key(KeyName::Right)},  // 6
    {'w', named_key(KeyName::Home)},   // 7
    {'x', named_key(KeyName::Up)},     // 8
    {'y', named_key(KeyName::PgUp)},   // 9
}};

struct NumberKey {
  int number;
  TerminalKey key;
};

// CSI n ~ (VT220 style: tmux, screen, rxvt, the Linux console, xterm's editing keys and F5-F12).
// rxvt and the Linux console send F13-F20 for Shift-F3 to Shift-F10 (Shift-F1 and Shift-F2 are the
// same bytes as F11 and F12, which they are taken for). F16, CSI 29 ~, is the Menu key in xterm's
// family (kShiftF6OrMenu).
constexpr std::array<NumberKey, 28> kCsiNumbers = {{
    {1, named_key(KeyName::Home)},        {2, named_key(KeyName::Ins)},        {3, named_key(KeyName::Del)},
    {4, named_key(KeyName::End)},         {5, named_key(KeyName::PgUp)},       {6, named_key(KeyName::PgDn)},
    {7, named_key(KeyName::Home)},        {8, named_key(KeyName::End)},        {11, named_key(KeyName::F1)},
    {12, named_key(KeyName::F2)},         {13, named_key(KeyName::F3)},        {14, named_key(KeyName::F4)},
    {15, named_key(KeyName::F5)},         {17, named_key(KeyName::F6)},        {18, named_key(KeyName::F7)},
    {19, named_key(KeyName::F8)},         {20, named_key(KeyName::F9)},        {21, named_key(KeyName::F10)},
    {23, named_key(KeyName::F11)},        {24, named_key(KeyName::F12)},       {25, named_key(KeyName::F3, Shift)},
    {26, named_key(KeyName::F4, Shift)},  {28, named_key(KeyName::F5, Shift)}, {29, named_key(KeyName::F6, Shift)},
    {31, named_key(KeyName::F7, Shift)},  {32, named_key(KeyName::F8, Shift)}, {33, named_key(KeyName::F9, Shift)},
    {34, named_key(KeyName::F10, Shift)},
}};

// CSI 29 ~ is Shift-F6 in rxvt and the Linux console and the Menu key, which the PC lacks, in xterm's
// family. Only xterm's family sends a modifier parameter, so CSI 29 ; m ~ is the Menu key; the plain
// form is Shift-F6 unless the terminal's key list says it is xterm's.
constexpr int kShiftF6OrMenu = 29;

// The finals of CSI n ~ : rxvt puts its modifiers into the final byte.
struct SuffixModifiers {
  char final;
  std::uint8_t modifiers;
};
constexpr std::array<SuffixModifiers, 4> kNumberSuffixes = {{
    {'~', 0},
    {'$', Shift},
    {'^', Ctrl},
    {'@', Ctrl | Shift},
}};

// Key numbers of CSI n;m u (the kitty keyboard protocol) and CSI 27;m;n ~ (xterm's modifyOtherKeys)
// that are not plain characters: Unicode control codes and X keysyms.
constexpr std::array<NumberKey, 9> kKeyNumbers = {{
    {8, named_key(KeyName::Backspace)},
    {9, named_key(KeyName::Tab)},
    {13, named_key(KeyName::Enter)},
    {27, named_key(KeyName::Escape)},
    {32, named_key(KeyName::Space)},
    {127, named_key(KeyName::Backspace)},
    {0xFF13, named_key(KeyName::Pause)},
    {0xFF61, named_key(KeyName::PrintScreen)},
    {0xFF6B, named_key(KeyName::Break)},
}};

// kitty's numbers for the keys that have no character, 57344 to 57454 in order. The keypad's keys are
// the PC keys they stand for. The lock and modifier keys give the PC no key press at all (kNoKey);
// Menu, F13-F35 and the media keys are extended keys without a code of their own.
constexpr int kFirstKittyKey = 57344;
constexpr TerminalKey kNoKey = named_key(KeyName::Character);  // a character key without a character
constexpr std::array<TerminalKey, 111> kKittyKeys = [] {
  std::array<TerminalKey, 111> keys{};
  for (TerminalKey& key : keys) key = kUnknownKey;  // Menu, F13-F35 and the media keys among them
  const auto at = [&keys](int number) -> TerminalKey& {
    return keys[static_cast<std::size_t>(number - kFirstKittyKey)];
  };
  constexpr std::array<KeyName, 14> kEditing = {
      KeyName::Escape, KeyName::Enter, KeyName::Tab,  KeyName::Backspace, KeyName::Ins,  KeyName::Del,  KeyName::Left,
      KeyName::Right,  KeyName::Up,    KeyName::Down, KeyName::PgUp,      KeyName::PgDn, KeyName::Home, KeyName::End};
  for (std::size_t i = 0; i < kEditing.size(); ++i) at(57344 + static_cast<int>(i)) = named_key(kEditing[i]);
  for (int n = 57358; n <= 57360; ++n) at(n) = kNoKey;  // Caps Lock, Scroll Lock, Num Lock
  at(57361) = named_key(KeyName::PrintScreen);
  at(57362) = named_key(KeyName::Pause);
  for (int n = 1; n <= 12; ++n) at(57363 + n) = named_key(function_key(n));
  for (int digit = 0; digit <= 9; ++digit) at(57399 + digit) = character_key(static_cast<std::uint8_t>('0' + digit));
  constexpr std::string_view kKeypadCharacters = "./*-+";
  for (std::size_t i = 0; i < kKeypadCharacters.size(); ++i) {
    at(57409 + static_cast<int>(i)) = character_key(static_cast<std::uint8_t>(kKeypadCharacters[i]));
  }
  at(57414) = named_key(KeyName::Enter);
  at(57415) = character_key('=');
  at(57416) = character_key(',');
  constexpr std::array<KeyName, 11> kKeypadEditing = {KeyName::Left, KeyName::Right, KeyName::Up,   KeyName::Down,
                                                      KeyName::PgUp, KeyName::PgDn,  KeyName::Home, KeyName::End,
                                                      KeyName::Ins,  KeyName::Del,   KeyName::Begin};
  for (std::size_t i = 0; i < kKeypadEditing.size(); ++i) {
    at(57417 + static_cast<int>(i)) = named_key(kKeypadEditing[i]);
  }
  for (int n = 57441; n <= 57454; ++n) at(n) = kNoKey;  // Shift, Ctrl, Alt, Super, Hyper, Meta, ISO levels
  return keys;
}();
static_assert(kKittyKeys[57399 - kFirstKittyKey] == character_key('0') &&
              kKittyKeys[57414 - kFirstKittyKey] == named_key(KeyName::Enter) &&
              kKittyKeys[57427 - kFirstKittyKey] == named_key(KeyName::Begin) &&
              kKittyKeys[57428 - kFirstKittyKey] == kUnknownKey && kKittyKeys[110] == kNoKey);

// kitty's key `number`, or nothing when it is not one of kitty's.
std::optional<TerminalKey> kitty_key(int number) {
  if (number < kFirstKittyKey || number >= kFirstKittyKey + static_cast<int>(kKittyKeys.size())) return std::nullopt;
  return kKittyKeys[static_cast<std::size_t>(number - kFirstKittyKey)];
}

template <typename Entry, std::size_t N, typename Wanted>
std::optional<TerminalKey> look_up(const std::array<Entry, N>& table, Wanted Entry::*field, Wanted wanted) {
  for (const Entry& entry : table) {
    if (entry.*field == wanted) return entry.key;
  }
  return std::nullopt;
}

// The key of `final` in the shared cursor finals, else in the family's own.
template <std::size_t N>
std::optional<TerminalKey> final_key(const std::array<FinalKey, N>& family, char final) {
  if (const auto key = look_up(kCursorFinals, &FinalKey::final, final)) return key;
  return look_up(family, &FinalKey::final, final);
}

std::optional<TerminalKey> with_parameter(std::optional<TerminalKey> key, int parameter) {
  if (key) key->modifiers |= modifiers_of_parameter(parameter);
  return key;
}

// The key of a key number with its modifiers; nothing for a key that gives the PC no key press.
std::optional<TerminalKey> numbered_key(int number, int modifier_parameter) {
  TerminalKey key = kUnknownKey;
  if (const auto k = look_up(kKeyNumbers, &NumberKey::number, number)) {
    key = *k;
  } else if (const auto kitty = kitty_key(number)) {
    if (*kitty == kNoKey) return std::nullopt;
    key = *kitty;
  } else if (number > 32 && number < 127) {
    key = character_key(static_cast<std::uint8_t>(number));
  } else if (number >= 0xA0) {
    if (const auto byte = cp437_from_code_point(static_cast<char32_t>(number))) key = character_key(*byte);
  }
  key.modifiers |= modifiers_of_parameter(modifier_parameter);
  return key;
}

std::optional<TerminalKey> csi_number_key(const std::vector<int>& p, std::uint8_t suffix_modifiers) {
  if (p.size() == 3 && p[0] == 27) return numbered_key(p[2], p[1]);  // modifyOtherKeys
  if (p.empty() || p.size() > 2) return kUnknownKey;
  // kitty sends its keypad centre as CSI 57427 ~.
  if (p[0] >= kFirstKittyKey) return numbered_key(p[0], parameter_at(p, 1));
  if (p[0] == kShiftF6OrMenu && p.size() == 2) return kUnknownKey;
  std::optional<TerminalKey> key = with_parameter(look_up(kCsiNumbers, &NumberKey::number, p[0]), parameter_at(p, 1));
  if (!key) return kUnknownKey;
  key->modifiers |= suffix_modifiers;
  return *key;
}

std::optional<TerminalKey> csi_letter_key(const std::vector<int>& p, char final) {
  // Keys come as CSI <letter> or CSI 1;m <letter>, and the cursor keys also with the modifier first,
  // CSI m <letter> (xterm with modifyCursorKeys=0; nsterm's Ctrl-Left is CSI 5 D).
  const bool modifier_first = p.size() == 1 && p[0] > 1 && look_up(kCursorFinals, &FinalKey::final, final);
  const bool key_form =
      p.empty() || (p.size() == 1 && p[0] == 1) || modifier_first || (p.size() == 2 && (p[0] == 1 || p[0] == -1));
  // Terminal reports that share these finals: focus in and out, and the cursor position, which
  // gives way to a modified F3 for CSI 1;m R with m 2 to 8 (this program never asks for the position).
  if (final == 'I' || final == 'O') return std::nullopt;
  if (final == 'R' && (!key_form || (p.size() == 2 && (p[1] < 2 || p[1] > 8)))) return std::nullopt;
  if (!key_form) return kUnknownKey;
  const int parameter = p.size() == 2 ? p[1] : modifier_first ? p[0] : -1;
  return with_parameter(final_key(kCsiFinals, final), parameter).value_or(kUnknownKey);
}

// kitty's key field: the key's code, and with the alternate keys reported the shifted key and the
// key in the same place on the base (US) layout, each left out where it is the same: "1089::99" is
// the Cyrillic es on the C key.
struct KittyKeyCodes {
  int code = -1;
  int shifted = -1;
  int base = -1;
};

KittyKeyCodes kitty_key_codes(std::string_view params) {
  std::array<int, 3> codes = {-1, -1, -1};
  std::size_t field = 0;
  for (const char c : params.substr(0, params.find(';'))) {
    if (c == ':') {
      if (++field == codes.size()) break;
    } else if (c >= '0' && c <= '9') {
      codes[field] = std::min(std::max(codes[field], 0) * 10 + (c - '0'), 9'999'999);
    }
  }
  return {codes[0], codes[1], codes[2]};
}

// CSI code[:shifted[:base]] [; modifiers[:event]] u: the kitty keyboard protocol, and xterm's
// modifyOtherKeys in its CSI u format.
std::optional<TerminalKey> csi_u_key(std::string_view params, const std::vector<int>& p) {
  if (p.empty()) return kUnknownKey;
  const KittyKeyCodes codes = kitty_key_codes(params);
  const int parameter = parameter_at(p, 1);
  const std::uint8_t modifiers = modifiers_of_parameter(parameter);
  // Ctrl and Alt go by the key's place, as the PC's key codes do, so that Ctrl-C breaks and the
  // Alt-letters work on any layout; typed text stays the character typed, shifted by Shift.
  const bool by_place = (modifiers & (modifier::Ctrl | modifier::Alt)) != 0;
  if (by_place && codes.base >= 0) return numbered_key(codes.base, parameter);
  if (modifiers == Shift && codes.shifted >= 0) return numbered_key(codes.shifted, -1);
  return numbered_key(codes.code, parameter);
}

}  // namespace

std::optional<TerminalKey> csi_key(std::string_view params, char final) {
  const std::vector<int> p = parameter_numbers(params);
  for (const SuffixModifiers& s : kNumberSuffixes) {
    if (s.final == final) return csi_number_key(p, s.modifiers);
  }
  if (final == 'u') return csi_u_key(params, p);
  return csi_letter_key(p, final);
}

TerminalKey ss3_key(int modifier_parameter, char final) {
  std::optional<TerminalKey> key = final_key(kSs3Finals, final);
  if (!key) key = look_up(kKeypadFinals, &FinalKey::final, final);
  return with_parameter(key, modifier_parameter).value_or(kUnknownKey);
}

bool is_keypad_application_code(std::string_view bytes) {
  return bytes.size() == 3 && bytes.starts_with("\x1bO") && look_up(kKeypadFinals, &FinalKey::final, bytes[2]);
}

}  // namespace newexp
