#include "platform/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <vector>

#include "platform/cp437.hpp"

namespace newexp {
namespace {

constexpr char kEsc = '\x1b';

// The longest sequence (Esc included) worth waiting for; a longer one is taken as typed keys, so the
// bytes held back stay few and a runaway sequence cannot swallow what follows it.
constexpr std::size_t kMaxSequence = 256;

// Modifier bits in xterm's encoding (the parameter is 1 + bits). Super, Hyper and Meta have no PC
// counterpart: a key with one of them is unrecognised.
enum Modifier : std::uint8_t { kShift = 1, kAlt = 2, kCtrl = 4, kForeign = 8 };

// The keys that the sequences name, before their modifiers are applied.
enum class Named : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  Begin,  // the keypad's centre key
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Tab,
  Enter,
  Backspace,
  Escape,
  Space,
  PrintScreen,
  Pause,
  Break,
  Unknown,
  Character,  // a character key: see Key::character
};
constexpr std::size_t kNamedKeys = static_cast<std::size_t>(Named::Character);

constexpr Named function_key(int n) { return static_cast<Named>(static_cast<int>(Named::F1) + n - 1); }

struct Key {
  Named name = Named::Unknown;
  std::uint8_t character = 0;
  std::uint8_t modifiers = 0;
};

constexpr Key named(Named name, std::uint8_t modifiers = 0) { return {name, 0, modifiers}; }
constexpr Key character(std::uint8_t c, std::uint8_t modifiers = 0) { return {Named::Character, c, modifiers}; }

constexpr KeyPress ext(std::uint8_t code) { return KeyPress::extended(code); }
constexpr KeyPress chr(std::uint8_t code) { return KeyPress::character(code); }
constexpr KeyPress kNone = KeyPress::unrecognised();

// What a named key gives alone and with each modifier. With several modifiers Alt counts before
// Ctrl before Shift, as on the PC keyboard; the grey cursor keys ignore Shift.
struct ModifiedKey {
  KeyPress plain, shift, ctrl, alt;
};

constexpr ModifiedKey fn(int n) {
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {ext(key::F1 + i), ext(key::ShiftF1 + i), ext(key::CtrlF1 + i), ext(key::AltF1 + i)};
}

constexpr std::array<ModifiedKey, kNamedKeys> kModified = {{
    {ext(key::Up), ext(key::Up), kNone, kNone},
    {ext(key::Down), ext(key::Down), kNone, kNone},
    {ext(key::Left), ext(key::Left), ext(key::CtrlLeft), kNone},
    {ext(key::Right), ext(key::Right), ext(key::CtrlRight), kNone},
    {ext(key::Home), ext(key::Home), ext(key::CtrlHome), kNone},
    {ext(key::End), ext(key::End), ext(key::CtrlEnd), kNone},
    {ext(key::PgUp), ext(key::PgUp), ext(key::CtrlPgUp), kNone},
    {ext(key::PgDn), ext(key::PgDn), ext(key::CtrlPgDn), kNone},
    {ext(key::Ins), ext(key::Ins), kNone, kNone},
    {ext(key::Del), ext(key::Del), kNone, kNone},
    {kNone, kNone, kNone, kNone},  // Begin
    fn(1),
    fn(2),
    fn(3),
    fn(4),
    fn(5),
    fn(6),
    fn(7),
    fn(8),
    fn(9),
    fn(10),
    {ext(key::F11), ext(key::ShiftF11), ext(key::CtrlF11), ext(key::AltF11)},
    {ext(key::F12), ext(key::ShiftF12), ext(key::CtrlF12), ext(key::AltF12)},
    {chr(9), ext(key::ShiftTab), kNone, kNone},     // Tab
    {chr(13), chr(13), chr(10), kNone},             // Enter; Ctrl-Enter is the line feed
    {chr(8), chr(8), chr(127), kNone},              // Backspace
    {chr(27), chr(27), kNone, kNone},               // Escape
    {chr(32), chr(32), ext(key::Ctrl2), kNone},     // Space; Ctrl-Space types NUL like Ctrl-2
    {kNone, kNone, ext(key::CtrlPrtSc), kNone},     // PrintScreen
    {kNone, kNone, KeyPress::ctrl_break(), kNone},  // Pause
    {KeyPress::ctrl_break(), KeyPress::ctrl_break(), KeyPress::ctrl_break(), KeyPress::ctrl_break()},
    {kNone, kNone, kNone, kNone},  // Unknown
}};
constexpr const ModifiedKey& row_of(Named name) { return kModified[static_cast<std::size_t>(name)]; }
static_assert(row_of(Named::Begin).plain == kNone && row_of(Named::F12).alt == ext(key::AltF12));
static_assert(row_of(Named::Tab).shift == ext(key::ShiftTab) && row_of(Named::Break).plain == KeyPress::ctrl_break());

// The keyboard rows whose Alt combinations have key codes, each with the code of its first key.
struct AltRow {
  std::string_view keys;
  std::uint8_t first_code;
};
constexpr std::array<AltRow, 4> kAltRows = {{
    {"qwertyuiop", key::AltQ},
    {"asdfghjkl", key::AltA},
    {"zxcvbnm", key::AltZ},
    {"1234567890-=", key::Alt1},
}};

// Ctrl with the keys that give a control code without being letters.
struct CtrlKey {
  char key;
  KeyPress press;
};
constexpr std::array<CtrlKey, 9> kCtrlKeys = {{
    {'@', ext(key::Ctrl2)},
    {'2', ext(key::Ctrl2)},
    {'[', chr(27)},
    {'\\', chr(28)},
    {']', chr(29)},
    {'^', chr(30)},
    {'6', chr(30)},
    {'_', chr(31)},
    {'-', chr(31)},
}};

constexpr bool is_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr std::uint8_t lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
constexpr std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

KeyPress alt_character(std::uint8_t c) {
  if (c >= 128) return kNone;
  for (const AltRow& row : kAltRows) {
    const std::size_t at = row.keys.find(static_cast<char>(lower(c)));
    if (at != std::string_view::npos) return ext(static_cast<std::uint8_t>(row.first_code + at));
  }
  return kNone;
}

KeyPress ctrl_character(std::uint8_t c) {
  if (is_letter(c)) return chr(lower(c) - 'a' + 1);
  for (const CtrlKey& k : kCtrlKeys) {
    if (static_cast<std::uint8_t>(k.key) == c) return k.press;
  }
  return kNone;
}

KeyPress resolve(const Key& key) {
  if (key.modifiers & kForeign) return kNone;
  if (key.name == Named::Character) {
    if (key.modifiers & kAlt) return alt_character(key.character);
    if (key.modifiers & kCtrl) return ctrl_character(key.character);
    return chr(key.modifiers & kShift ? upper(key.character) : key.character);
  }
  const ModifiedKey& row = row_of(key.name);
  if (key.modifiers & kAlt) return row.alt;
  if (key.modifiers & kCtrl) return row.ctrl;
  if (key.modifiers & kShift) return row.shift;
  return row.plain;
}

// The decoded key whose press is `press`: how a sequence from the terminal's own key list joins the
// built-in keys, so that an Esc before it adds Alt like before any other key.
Key key_for(KeyPress press) {
  switch (press.kind) {
    case KeyPress::Kind::Character: return character(press.code);
    case KeyPress::Kind::Break: return named(Named::Break);
    case KeyPress::Kind::Unrecognised: return named(Named::Unknown);
    case KeyPress::Kind::Extended: break;
  }
  constexpr std::array<std::uint8_t, 4> kEachModifier = {0, kShift, kCtrl, kAlt};
  for (const std::uint8_t modifiers : kEachModifier) {
    for (std::size_t n = 0; n < kNamedKeys; ++n) {
      const Key key = named(static_cast<Named>(n), modifiers);
      if (resolve(key) == press) return key;
    }
  }
  for (const AltRow& row : kAltRows) {  // Alt with a letter, a digit, minus or equals
    for (const char c : row.keys) {
      const Key key = character(static_cast<std::uint8_t>(c), kAlt);
      if (resolve(key) == press) return key;
    }
  }
  return named(Named::Unknown);
}

// ---- The sequence tables, one per family ----

struct FinalKey {
  char final;
  Key key;
};

// CSI [1;m] <letter>: cursor and function keys of xterm, tmux, screen, rxvt (lower case: rxvt's
// Shift-arrows) and the Linux console.
constexpr std::array<FinalKey, 17> kCsiLetters = {{
    {'A', named(Named::Up)},
    {'B', named(Named::Down)},
    {'C', named(Named::Right)},
    {'D', named(Named::Left)},
    {'E', named(Named::Begin)},
    {'F', named(Named::End)},
    {'G', named(Named::Begin)},
    {'H', named(Named::Home)},
    {'P', named(Named::F1)},
    {'Q', named(Named::F2)},
    {'R', named(Named::F3)},
    {'S', named(Named::F4)},
    {'Z', named(Named::Tab, kShift)},
    {'a', named(Named::Up, kShift)},
    {'b', named(Named::Down, kShift)},
    {'c', named(Named::Right, kShift)},
    {'d', named(Named::Left, kShift)},
}};

// SS3 [m] <final>: cursor keys in application mode, F1-F4, rxvt's Ctrl-arrows, and the application
// keypad, whose keys are the characters printed on them.
constexpr std::array<FinalKey, 34> kSs3Finals = {{
    {'A', named(Named::Up)},
    {'B', named(Named::Down)},
    {'C', named(Named::Right)},
    {'D', named(Named::Left)},
    {'E', named(Named::Begin)},
    {'F', named(Named::End)},
    {'H', named(Named::Home)},
    {'P', named(Named::F1)},
    {'Q', named(Named::F2)},
    {'R', named(Named::F3)},
    {'S', named(Named::F4)},
    {'a', named(Named::Up, kCtrl)},
    {'b', named(Named::Down, kCtrl)},
    {'c', named(Named::Right, kCtrl)},
    {'d', named(Named::Left, kCtrl)},
    {'M', named(Named::Enter)},
    {'I', named(Named::Tab)},
    {'X', character('=')},
    {'j', character('*')},
    {'k', character('+')},
    {'l', character(',')},
    {'m', character('-')},
    {'n', character('.')},
    {'o', character('/')},
    {'p', character('0')},
    {'q', character('1')},
    {'r', character('2')},
    {'s', character('3')},
    {'t', character('4')},
    {'u', character('5')},
    {'v', character('6')},
    {'w', character('7')},
    {'x', character('8')},
    {'y', character('9')},
}};

struct NumberKey {
  int number;
  Key key;
};

// CSI n ~ (VT220 style: tmux, screen, rxvt, the Linux console, xterm's editing keys and F5-F12).
// rxvt and the Linux console send F13-F20 for Shift-F3 to Shift-F10 (Shift-F1 and Shift-F2 are the
// same bytes as F11 and F12, which they are taken for).
constexpr std::array<NumberKey, 28> kCsiNumbers = {{
    {1, named(Named::Home)},         {2, named(Named::Ins)},         {3, named(Named::Del)},
    {4, named(Named::End)},          {5, named(Named::PgUp)},        {6, named(Named::PgDn)},
    {7, named(Named::Home)},         {8, named(Named::End)},         {11, named(Named::F1)},
    {12, named(Named::F2)},          {13, named(Named::F3)},         {14, named(Named::F4)},
    {15, named(Named::F5)},          {17, named(Named::F6)},         {18, named(Named::F7)},
    {19, named(Named::F8)},          {20, named(Named::F9)},         {21, named(Named::F10)},
    {23, named(Named::F11)},         {24, named(Named::F12)},        {25, named(Named::F3, kShift)},
    {26, named(Named::F4, kShift)},  {28, named(Named::F5, kShift)}, {29, named(Named::F6, kShift)},
    {31, named(Named::F7, kShift)},  {32, named(Named::F8, kShift)}, {33, named(Named::F9, kShift)},
    {34, named(Named::F10, kShift)},
}};

// The finals of CSI n ~ : rxvt puts its modifiers into the final byte.
struct SuffixModifiers {
  char final;
  std::uint8_t modifiers;
};
constexpr std::array<SuffixModifiers, 4> kNumberSuffixes = {{
    {'~', 0},
    {'$', kShift},
    {'^', kCtrl},
    {'@', kCtrl | kShift},
}};

// Key numbers of CSI n;m u (the kitty keyboard protocol) and CSI 27;m;n ~ (xterm's modifyOtherKeys)
// that are not plain characters: Unicode control codes, kitty's own numbers and X keysyms.
constexpr std::array<NumberKey, 11> kKeyNumbers = {{
    {8, named(Named::Backspace)},
    {9, named(Named::Tab)},
    {13, named(Named::Enter)},
    {27, named(Named::Escape)},
    {32, named(Named::Space)},
    {127, named(Named::Backspace)},
    {57361, named(Named::PrintScreen)},
    {57362, named(Named::Pause)},
    {0xFF13, named(Named::Pause)},
    {0xFF61, named(Named::PrintScreen)},
    {0xFF6B, named(Named::Break)},
}};

template <std::size_t N>
const Key* find(const std::array<FinalKey, N>& table, char final) {
  for (const FinalKey& entry : table) {
    if (entry.final == final) return &entry.key;
  }
  return nullptr;
}

template <std::size_t N>
const Key* find(const std::array<NumberKey, N>& table, int number) {
  for (const NumberKey& entry : table) {
    if (entry.number == number) return &entry.key;
  }
  return nullptr;
}

// ---- Parameters ----

// The numeric parameters of a control sequence, the first sub-parameter of each (kitty adds event
// types after ':'); -1 where one is left out.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  if (params.empty()) return out;
  int value = -1;
  bool sub_parameter = false;
  for (const char c : params) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      sub_parameter = false;
    } else if (c == ':') {
      sub_parameter = true;
    } else if (c >= '0' && c <= '9' && !sub_parameter) {
      value = std::min(std::max(value, 0) * 10 + (c - '0'), 9'999'999);
    }
  }
  out.push_back(value);
  return out;
}

// xterm's modifier parameter; kitty's Caps Lock and Num Lock bits do not change the key.
std::uint8_t modifiers_of(int parameter) {
  if (parameter <= 1) return 0;
  const int bits = parameter - 1;
  if (bits > 255) return kForeign;
  std::uint8_t modifiers = static_cast<std::uint8_t>(bits & (kShift | kAlt | kCtrl));
  if (bits & (8 | 16 | 32)) modifiers |= kForeign;
  return modifiers;
}

Key numbered_key(int number, int modifier_parameter) {
  Key key = named(Named::Unknown);
  if (const Key* k = find(kKeyNumbers, number)) {
    key = *k;
  } else if (number > 32 && number < 127) {
    key = character(static_cast<std::uint8_t>(number));
  } else if (number >= 0xA0) {
    if (const auto byte = cp437_from_code_point(static_cast<char32_t>(number))) key = character(*byte);
  }
  key.modifiers |= modifiers_of(modifier_parameter);
  return key;
}

// ---- Sequence grammar ----

using Decoded = std::variant<std::monostate, Key, CursorStyleReply, DeviceAttributesReply, KeyboardProtocolReply>;

enum class Status { Complete, Incomplete, Aborted };

struct Parse {
  Status status = Status::Incomplete;
  std::size_t length = 0;
  Decoded decoded;
};

constexpr Parse incomplete() { return {}; }
constexpr Parse aborted() { return {Status::Aborted, 0, {}}; }
Parse complete(std::size_t length, Decoded decoded) { return {Status::Complete, length, decoded}; }

constexpr bool is_parameter(std::uint8_t c) { return c >= 0x30 && c <= 0x3F; }
constexpr bool is_intermediate(std::uint8_t c) { return c >= 0x20 && c <= 0x2F; }
constexpr bool is_final(std::uint8_t c) { return c >= 0x40 && c <= 0x7E; }
constexpr bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (!is_digit(static_cast<std::uint8_t>(c))) return false;
  }
  return true;
}

Decoded csi_number_key(const std::vector<int>& p, std::uint8_t suffix_modifiers) {
  if (p.size() == 3 && p[0] == 27) return numbered_key(p[2], p[1]);  // modifyOtherKeys
  if (p.empty() || p.size() > 2) return named(Named::Unknown);
  const Key* k = find(kCsiNumbers, p[0]);
  if (k == nullptr) return named(Named::Unknown);
  Key key = *k;
  key.modifiers |= suffix_modifiers | modifiers_of(p.size() > 1 ? p[1] : -1);
  return key;
}

Decoded csi_letter_key(const std::vector<int>& p, char final) {
  // Keys come as CSI <letter> or CSI 1;m <letter>.
  const bool key_form = p.empty() || (p.size() == 1 && p[0] == 1) || (p.size() == 2 && (p[0] == 1 || p[0] == -1));
  // Terminal reports that share these finals: focus in and out, and the cursor position, which
  // gives way to a modified F3 for CSI 1;m R with m 2 to 8 (this program never asks for the position).
  if (final == 'I' || final == 'O') return std::monostate{};
  if (final == 'R' && (!key_form || (p.size() == 2 && (p[1] < 2 || p[1] > 8)))) return std::monostate{};
  if (!key_form) return named(Named::Unknown);
  const Key* k = find(kCsiLetters, final);
  if (k == nullptr) return named(Named::Unknown);
  Key key = *k;
  key.modifiers |= modifiers_of(p.size() == 2 ? p[1] : -1);
  return key;
}

Decoded interpret_csi(std::string_view params, bool plain, char final) {
  // A private marker (< = > ?) only comes in replies; the primary device attributes are one of ours.
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
    if (params[0] == '?' && final == 'c' && plain) return DeviceAttributesReply{};
    if (params[0] == '?' && final == 'u' && plain) {
      const std::vector<int> flags = numbers(params.substr(1));
      return KeyboardProtocolReply{flags.empty() ? 0 : flags[0]};
    }
    return std::monostate{};
  }
  if (!plain) return named(Named::Unknown);
  const std::vector<int> p = numbers(params);
  for (const SuffixModifiers& s : kNumberSuffixes) {
    if (s.final == final) return csi_number_key(p, s.modifiers);
  }
  if (final == 'u') {
    if (p.empty()) return named(Named::Unknown);
    return numbered_key(p[0], p.size() > 1 ? p[1] : -1);
  }
  return csi_letter_key(p, final);
}

// ESC [ parameters intermediates final. `s` starts with ESC [.
Parse parse_csi(std::string_view s) {
  if (s.size() < 3) return incomplete();
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A to E
    if (s.size() < 4) return incomplete();
    const auto c = static_cast<std::uint8_t>(s[3]);
    if (c >= 'A' && c <= 'E') return complete(4, named(function_key(c - 'A' + 1)));
    return is_final(c) ? complete(4, named(Named::Unknown)) : aborted();
  }
  std::size_t params_end = std::string_view::npos;
  bool malformed = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    const std::size_t end = params_end == std::string_view::npos ? i : params_end;
    if (is_parameter(c)) {
      malformed |= params_end != std::string_view::npos;  // a parameter after an intermediate
    } else if (is_intermediate(c)) {
      // rxvt's Shift with the editing and function keys: CSI n $, complete at the '$'.
      if (c == '$' && params_end == std::string_view::npos && all_digits(s.substr(2, i - 2))) {
        return complete(i + 1, interpret_csi(s.substr(2, i - 2), true, '$'));
      }
      if (params_end == std::string_view::npos) params_end = i;
    } else if (is_final(c)) {
      const bool plain = !malformed && params_end == std::string_view::npos;
      return complete(i + 1, interpret_csi(s.substr(2, end - 2), plain, static_cast<char>(c)));
    } else {
      return aborted();
    }
  }
  return incomplete();
}

// ESC O [modifier] final. `s` starts with ESC O.
Parse parse_ss3(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (is_digit(c)) {
      if (i >= 4) return aborted();  // no modifier has more than two digits
      continue;
    }
    if (!is_final(c)) return aborted();
    const Key* k = find(kSs3Finals, static_cast<char>(c));
    if (k == nullptr) return complete(i + 1, named(Named::Unknown));
    Key key = *k;
    const std::vector<int> modifier = numbers(s.substr(2, i - 2));
    key.modifiers |= modifiers_of(modifier.empty() ? -1 : modifier[0]);
    return complete(i + 1, key);
  }
  return incomplete();
}

// The cursor-style answer (DECRQSS): "Ps $ r <style> SP q", or "Ps $ r" alone when the terminal
// does not know the request. Terminals disagree on the meaning of Ps, so the text decides.
Decoded device_control_reply(std::string_view payload) {
  if (payload.size() < 3 || (payload[0] != '0' && payload[0] != '1') || payload.substr(1, 2) != "$r") {
    return std::monostate{};
  }
  const std::string_view setting = payload.substr(3);
  if (setting.empty()) return CursorStyleReply{0, false};
  if (!setting.ends_with(" q")) return std::monostate{};
  const std::string_view style = setting.substr(0, setting.size() - 2);
  if (style.size() > 3 || (!style.empty() && !all_digits(style))) return std::monostate{};
  const std::vector<int> n = numbers(style);
  return CursorStyleReply{n.empty() || n[0] < 0 ? 0 : n[0], true};
}

// A control string: DCS (ESC P), OSC (ESC ]), SOS (ESC X), PM (ESC ^) or APC (ESC _), ended by ST
// (ESC \) or BEL. Any other control byte, or an Esc that is not ST, shows it was typed, not sent.
Parse parse_string(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    std::size_t length = 0;
    if (c == 0x07) {
      length = i + 1;
    } else if (c == 0x1b) {
      if (i + 1 == s.size()) return incomplete();
      if (s[i + 1] != '\\') return aborted();
      length = i + 2;
    } else if (c < 0x20 || c == 0x7F) {
      return aborted();
    } else {
      continue;
    }
    return complete(length, s[1] == 'P' ? device_control_reply(s.substr(2, i - 2)) : Decoded{std::monostate{}});
  }
  return incomplete();
}

bool is_string_introducer(char c) { return c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_'; }

Key byte_key(std::uint8_t b) {
  switch (b) {
    case 0: return named(Named::Space, kCtrl);  // Ctrl-2, Ctrl-Space, Ctrl-@
    case 8:
    case 127: return named(Named::Backspace);
    case 9: return named(Named::Tab);
    case 13: return named(Named::Enter);
    case 27: return named(Named::Escape);
    case 32: return named(Named::Space);
    default: return character(b);
  }
}

// One step of decoding: `length` bytes make `decoded`, or more bytes are needed.
struct Step {
  bool need_more = false;
  std::size_t length = 0;
  Decoded decoded;
};

constexpr Step need_more() { return {true, 0, {}}; }
Step done(std::size_t length, Decoded decoded) { return {false, length, decoded}; }

Decoded with_alt(Decoded decoded) {
  if (Key* key = std::get_if<Key>(&decoded)) key->modifiers |= kAlt;
  return decoded;
}

// One UTF-8 character as a PC character. A malformed sequence is dropped up to the byte that shows
// it, which then starts afresh; a character that the PC set lacks is dropped.
Step decode_utf8(std::string_view s, bool final) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return done(1, std::monostate{});
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == s.size()) return final ? done(i, std::monostate{}) : need_more();
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (c < low || c > high) return done(i, std::monostate{});
    code_point = (code_point << 6) | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  // The glyphs of the control codes are dropped: typed or pasted, they would act as keys (the note
  // glyph would be Enter).
  const auto byte = cp437_from_code_point(code_point);
  if (byte && *byte >= 32) return done(length, character(*byte));
  return done(length, std::monostate{});
}

}  // namespace

struct KeyDecoder::Impl {
  struct Added {
    std::string bytes;
    Key key;
  };
  std::vector<Added> added;
  std::bitset<256> added_first_bytes;
  bool utf8 = true;
  std::string held;  // the start of a sequence that is not complete yet
  std::deque<DecodedEvent> ready;

  // `s` runs to the end of the bytes held; `final` takes an incomplete sequence as it stands.
  Step decode(std::string_view s, bool final) const {
    if (added_first_bytes[static_cast<std::uint8_t>(s[0])]) {
      const Added* best = nullptr;
      for (const Added& a : added) {
        if (s.starts_with(a.bytes)) {
          if (best == nullptr || a.bytes.size() > best->bytes.size()) best = &a;
        } else if (!final && std::string_view(a.bytes).starts_with(s)) {
          return need_more();
        }
      }
      if (best != nullptr) return done(best->bytes.size(), best->key);
    }
    if (s[0] == kEsc) return decode_escape(s, final);
    return decode_plain(s, final);
  }

  Step decode_plain(std::string_view s, bool final) const {
    const auto b = static_cast<std::uint8_t>(s[0]);
    if (b < 0x80 || !utf8) return done(1, byte_key(b));
    return decode_utf8(s, final);
  }

  Step decode_escape(std::string_view s, bool final) const {
    if (s.size() == 1) return final ? done(1, named(Named::Escape)) : need_more();
    const char introducer = s[1];
    if (introducer == kEsc) return decode_escape_escape(s, final);
    const std::string_view window = s.substr(0, kMaxSequence);
    Parse parse;
    if (introducer == '[') {
      parse = parse_csi(window);
    } else if (introducer == 'O') {
      parse = parse_ss3(window);
    } else if (is_string_introducer(introducer)) {
      parse = parse_string(window);
    } else {
      // Esc before a key is Alt with that key; before a character the PC set lacks, or a malformed
      // one, an Alt key without a code.
      const Step key = decode_plain(s.substr(1), final);
      if (key.need_more) return key;
      if (std::holds_alternative<Key>(key.decoded)) return done(1 + key.length, with_alt(key.decoded));
      return done(1 + key.length, named(Named::Unknown));
    }
    if (parse.status == Status::Incomplete && s.size() > kMaxSequence) parse.status = Status::Aborted;
    if (parse.status == Status::Complete) return done(parse.length, parse.decoded);
    if (parse.status == Status::Incomplete && !final) return need_more();
    // Taken as typed: Alt with the introducer's key; the bytes after it are read afresh.
    return done(2, character(static_cast<std::uint8_t>(introducer), kAlt));
  }

  // Esc Esc: Alt with the sequence that follows (rxvt's Alt with cursor and function keys), or Alt-Esc.
  Step decode_escape_escape(std::string_view s, bool final) const {
    if (s.size() == 2) return final ? done(2, named(Named::Escape, kAlt)) : need_more();
    if (s[2] != '[' && s[2] != 'O') return done(2, named(Named::Escape, kAlt));
    const Step inner = decode(s.substr(1), final);
    if (inner.need_more) return inner;
    return done(1 + inner.length, with_alt(inner.decoded));
  }

  void emit(const Decoded& decoded) {
    if (const Key* key = std::get_if<Key>(&decoded)) {
      ready.emplace_back(resolve(*key));
    } else if (const auto* style = std::get_if<CursorStyleReply>(&decoded)) {
      ready.emplace_back(*style);
    } else if (const auto* attributes = std::get_if<DeviceAttributesReply>(&decoded)) {
      ready.emplace_back(*attributes);
    } else if (const auto* protocol = std::get_if<KeyboardProtocolReply>(&decoded)) {
      ready.emplace_back(*protocol);
    }
  }

  void drain(bool final) {
    const std::string_view bytes = held;
    std::size_t at = 0;
    while (at < bytes.size()) {
      const Step step = decode(bytes.substr(at), final);
      if (step.need_more) break;
      at += step.length;
      emit(step.decoded);
    }
    held.erase(0, at);
  }
};

KeyDecoder::KeyDecoder() : impl_(std::make_unique<Impl>()) {}
KeyDecoder::~KeyDecoder() = default;

void KeyDecoder::add_sequence(std::string_view bytes, KeyPress key) {
  if (bytes.empty() || bytes.size() > kMaxSequence) return;
  const Key decoded = key_for(key);
  for (Impl::Added& a : impl_->added) {
    if (a.bytes == bytes) {
      a.key = decoded;
      return;
    }
  }
  impl_->added.push_back({std::string(bytes), decoded});
  impl_->added_first_bytes.set(static_cast<std::uint8_t>(bytes[0]));
}

void KeyDecoder::set_utf8(bool utf8) { impl_->utf8 = utf8; }

void KeyDecoder::feed(std::string_view bytes) {
  impl_->held.append(bytes);
  impl_->drain(false);
}

std::optional<DecodedEvent> KeyDecoder::next() {
  if (impl_->ready.empty()) return std::nullopt;
  DecodedEvent event = impl_->ready.front();
  impl_->ready.pop_front();
  return event;
}

bool KeyDecoder::has_partial() const { return !impl_->held.empty(); }

void KeyDecoder::timeout() { impl_->drain(true); }

}  // namespace newexp
