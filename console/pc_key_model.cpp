#include "console/pc_key_model.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace newexp {
namespace {

constexpr std::size_t kNamedKeys = static_cast<std::size_t>(KeyName::Character);

constexpr KeyPress ext(std::uint8_t code) { return KeyPress::extended(code); }
constexpr KeyPress chr(std::uint8_t code) { return KeyPress::character(code); }
constexpr KeyPress kNone = KeyPress::unrecognised();

// DEL, which most terminals send for Backspace (others send BS, Ctrl-H), and the PC's Ctrl-Backspace.
constexpr std::uint8_t kDelete = 0x7F;

// What a named key gives alone and with each modifier. With several modifiers Alt counts before
// Ctrl before Shift, as on the PC keyboard; the grey cursor keys ignore Shift.
struct ModifiedKey {
  KeyPress plain, shift, ctrl, alt;
};

constexpr ModifiedKey fn(int n) {
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {ext(static_cast<std::uint8_t>(key::F1 + i)), ext(static_cast<std::uint8_t>(key::ShiftF1 + i)),
          ext(static_cast<std::uint8_t>(key::CtrlF1 + i)), ext(static_cast<std::uint8_t>(key::AltF1 + i))};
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
    {chr(ctrl::Tab), ext(key::ShiftTab), kNone, kNone},                 // Tab
    {chr(ctrl::Enter), chr(ctrl::Enter), chr(ctrl::LineFeed), kNone},   // Enter; Ctrl-Enter is the line feed
    {chr(ctrl::Backspace), chr(ctrl::Backspace), chr(kDelete), kNone},  // Backspace; Ctrl-Backspace is DEL
    {chr(ctrl::Esc), chr(ctrl::Esc), kNone, kNone},                     // Escape
    {chr(' '), chr(' '), chr(' '), kNone},                              // Space; Ctrl-Space is a space, as on the PC
    {kNone, kNone, ext(key::CtrlPrtSc), kNone},                         // PrintScreen
    {kNone, kNone, KeyPress::ctrl_break(), kNone},                      // Pause
    {KeyPress::ctrl_break(), KeyPress::ctrl_break(), KeyPress::ctrl_break(), KeyPress::ctrl_break()},
    {kNone, kNone, kNone, kNone},  // Unknown
}};
constexpr const ModifiedKey& row_of(KeyName name) { return kModified[static_cast<std::size_t>(name)]; }
static_assert(row_of(KeyName::Begin).plain == kNone && row_of(KeyName::F12).alt == ext(key::AltF12));
static_assert(row_of(KeyName::Tab).shift == ext(key::ShiftTab) &&
              row_of(KeyName::Break).plain == KeyPress::ctrl_break());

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

// The bytes that are named keys when they come alone.
struct ByteKey {
  std::uint8_t byte;
  KeyName name;
};
constexpr std::array<ByteKey, 6> kByteKeys = {{
    {ctrl::Backspace, KeyName::Backspace},
    {kDelete, KeyName::Backspace},
    {ctrl::Tab, KeyName::Tab},
    {ctrl::Enter, KeyName::Enter},
    {ctrl::Esc, KeyName::Escape},
    {' ', KeyName::Space},
}};

// The control code that Ctrl with `letter` types: its place in the alphabet, Ctrl-A 1 to Ctrl-Z 26.
constexpr std::uint8_t control_code(char letter) { return static_cast<std::uint8_t>(letter - 'a' + 1); }

// The keys that type the control codes other than the letters' (NUL is Ctrl-2 on the PC).
struct ControlCodeKey {
  std::uint8_t code;
  char key;
};
constexpr std::array<ControlCodeKey, 5> kControlCodeKeys = {
    {{ctrl::Null, '2'}, {ctrl::Right, '\\'}, {ctrl::Left, ']'}, {ctrl::Up, '6'}, {ctrl::Down, '-'}}};

constexpr bool is_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr std::uint8_t lower(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}
constexpr std::uint8_t upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}

KeyPress alt_character(std::uint8_t c) {
  if (c >= 128) return kNone;
  for (const AltRow& row : kAltRows) {
    const std::size_t at = row.keys.find(static_cast<char>(lower(c)));
    if (at != std::string_view::npos) return ext(static_cast<std::uint8_t>(row.first_code + at));
  }
  return kNone;
}

KeyPress ctrl_character(std::uint8_t c) {
  if (is_letter(c)) return chr(static_cast<std::uint8_t>(lower(c) - 'a' + 1));
  for (const CtrlKey& k : kCtrlKeys) {
    if (static_cast<std::uint8_t>(k.key) == c) return k.press;
  }
  return kNone;
}

}  // namespace

TerminalKey key_of_byte(std::uint8_t byte) {
  for (const ByteKey& k : kByteKeys) {
    if (k.byte == byte) return named_key(k.name);
  }
  // The other control codes are Ctrl with the PC key that types them, so that Esc before one is Alt
  // with that key: Ctrl+Alt+T sends Esc and Ctrl-T, the PC's Alt-T.
  if (byte >= control_code('a') && byte <= control_code('z')) {
    return character_key(static_cast<std::uint8_t>('a' + byte - control_code('a')), modifier::Ctrl);
  }
  for (const ControlCodeKey& k : kControlCodeKeys) {
    if (k.code == byte) return character_key(static_cast<std::uint8_t>(k.key), modifier::Ctrl);
  }
  return character_key(byte);
}

KeyPress pc_key_press(const TerminalKey& key) {
  if (key.modifiers & modifier::Foreign) return kNone;
  if (key.name == KeyName::Character) {
    if (key.modifiers & modifier::Alt) return alt_character(key.character);
    if (key.modifiers & modifier::Ctrl) return ctrl_character(key.character);
    return chr(key.modifiers & modifier::Shift ? upper(key.character) : key.character);
  }
  const ModifiedKey& row = row_of(key.name);
  if (key.modifiers & modifier::Alt) return row.alt;
  if (key.modifiers & modifier::Ctrl) return row.ctrl;
  if (key.modifiers & modifier::Shift) return row.shift;
  return row.plain;
}

}  // namespace newexp
