#include "platform/windows/win32_key_event.hpp"

#include <array>

#include "console/pc_key_model.hpp"
#include "vt/cp437.hpp"

namespace newexp::win32 {
namespace {

// The keys without a character of their own, by their virtual-key codes; the PC keyboard model says
// what each gives with its modifiers.
struct VirtualKeyName {
  std::uint16_t virtual_key;
  KeyName name;
};

constexpr VirtualKeyName fn(int n) { return {static_cast<std::uint16_t>(vk::F1 + n - 1), function_key(n)}; }

constexpr std::array<VirtualKeyName, 32> kNamedKeys = {{
    {vk::Up, KeyName::Up},
    {vk::Down, KeyName::Down},
    {vk::Left, KeyName::Left},
    {vk::Right, KeyName::Right},
    {vk::Home, KeyName::Home},
    {vk::End, KeyName::End},
    {vk::Prior, KeyName::PgUp},
    {vk::Next, KeyName::PgDn},
    {vk::Insert, KeyName::Ins},
    {vk::Delete, KeyName::Del},
    {vk::Clear, KeyName::Begin},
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
    fn(11),
    fn(12),
    {vk::Tab, KeyName::Tab},
    {vk::Return, KeyName::Enter},
    {vk::Back, KeyName::Backspace},
    {vk::Escape, KeyName::Escape},
    {vk::Space, KeyName::Space},
    {vk::Snapshot, KeyName::PrintScreen},
    {vk::Pause, KeyName::Pause},
    {vk::Cancel, KeyName::Break},
    {vk::F1 + 12, KeyName::Unknown},  // F13; F14-F24 are caught by their range
}};

// When a console reports no virtual key (Wine's does for sequences it does not know), the PC scan
// codes of the keys above name them instead.
struct ScanKey {
  std::uint16_t scan_code;
  std::uint16_t virtual_key;
};
constexpr std::array<ScanKey, 24> kScanKeys = {{
    {0x3B, vk::F1},      {0x3C, vk::F1 + 1},  {0x3D, vk::F1 + 2}, {0x3E, vk::F1 + 3}, {0x3F, vk::F1 + 4},
    {0x40, vk::F1 + 5},  {0x41, vk::F1 + 6},  {0x42, vk::F1 + 7}, {0x43, vk::F1 + 8}, {0x44, vk::F1 + 9},
    {0x57, vk::F1 + 10}, {0x58, vk::F1 + 11}, {0x47, vk::Home},   {0x48, vk::Up},     {0x49, vk::Prior},
    {0x4B, vk::Left},    {0x4C, vk::Clear},   {0x4D, vk::Right},  {0x4F, vk::End},    {0x50, vk::Down},
    {0x51, vk::Next},    {0x52, vk::Insert},  {0x53, vk::Delete}, {0x0F, vk::Tab},
}};

constexpr bool is_letter(std::uint16_t v) { return v >= vk::LetterA && v <= vk::LetterA + 25; }
constexpr bool is_digit(std::uint16_t v) { return v >= vk::Digit0 && v <= vk::Digit0 + 9; }

bool is_modifier_or_lock(std::uint16_t v) {
  return v == vk::Shift || v == vk::Control || v == vk::Menu || v == vk::Capital || v == vk::NumLock ||
         v == vk::Scroll || v == vk::LeftWin || v == vk::RightWin || (v >= vk::LeftShift && v <= vk::RightMenu);
}

// A keypad key that types a digit of an Alt+number character: the digits themselves, and with NumLock
// off the cursor keys on the same keys (which the console tells from the grey ones by the missing
// enhanced bit).
bool is_keypad_digit(std::uint16_t v, bool enhanced) {
  if (v >= vk::Numpad0 && v <= vk::Numpad0 + 9) return true;
  if (enhanced) return false;
  return v == vk::Insert || v == vk::End || v == vk::Down || v == vk::Next || v == vk::Left || v == vk::Clear ||
         v == vk::Right || v == vk::Home || v == vk::Up || v == vk::Prior;
}

const VirtualKeyName* named_key_of(std::uint16_t v) {
  for (const VirtualKeyName& k : kNamedKeys) {
    if (k.virtual_key == v) return &k;
  }
  return nullptr;
}

std::uint16_t virtual_key_of_scan_code(std::uint16_t scan_code) {
  for (const ScanKey& k : kScanKeys) {
    if (k.scan_code == scan_code) return k.virtual_key;
  }
  return 0;
}

std::uint8_t modifiers_of(std::uint32_t state) {
  std::uint8_t modifiers = 0;
  if (state & kShiftPressed) modifiers |= modifier::Shift;
  if (state & (kLeftAltPressed | kRightAltPressed)) modifiers |= modifier::Alt;
  if (state & (kLeftCtrlPressed | kRightCtrlPressed)) modifiers |= modifier::Ctrl;
  return modifiers;
}

// The character printed on a key that Alt and Ctrl combine with, whatever the layout types with it.
std::optional<std::uint8_t> key_character(std::uint16_t v) {
  if (is_letter(v)) return static_cast<std::uint8_t>('a' + (v - vk::LetterA));
  if (is_digit(v)) return static_cast<std::uint8_t>(v);
  if (v == vk::OemMinus) return static_cast<std::uint8_t>('-');
  if (v == vk::OemPlus) return static_cast<std::uint8_t>('=');
  return std::nullopt;
}

// A typed character as a PC character: control codes as they are, others by their glyph; a
// character that the PC set lacks is no key press.
std::optional<KeyPress> typed(char16_t c) {
  if (c < ctrl::FirstPrintable) return KeyPress::character(static_cast<std::uint8_t>(c));
  const std::optional<std::uint8_t> byte = cp437_from_code_point(c);
  if (!byte) return std::nullopt;
  return KeyPress::character(*byte);
}

}  // namespace

std::optional<KeyPress> key_press_for(const ConsoleKeyEvent& event) {
  const std::uint8_t modifiers = modifiers_of(event.control_state);
  const bool alt = (modifiers & modifier::Alt) != 0;
  const bool ctrl = (modifiers & modifier::Ctrl) != 0;
  std::uint16_t v = event.virtual_key;

  if (!event.key_down) {
    // Releasing Alt after Alt+keypad digits types the character they number.
    if (v == vk::Menu && event.character != 0) return typed(event.character);
    return std::nullopt;
  }
  if (is_modifier_or_lock(v)) return std::nullopt;
  if (v == 0) {
    if (event.character != 0) return typed(event.character);
    v = virtual_key_of_scan_code(event.scan_code);
    if (v == 0) return KeyPress::unrecognised();
  }
  // AltGr (right Alt with Ctrl) types the characters of its layout.
  if (alt && ctrl && event.character >= ctrl::FirstPrintable) return typed(event.character);
  if (alt && !ctrl && is_keypad_digit(v, (event.control_state & kEnhancedKey) != 0)) return std::nullopt;

  if (const VirtualKeyName* k = named_key_of(v)) return pc_key_press(named_key(k->name, modifiers));
  if (v > vk::F1 + 12 && v <= vk::F1 + 23) return KeyPress::unrecognised();  // F14-F24
  if (alt || ctrl) {
    if (const std::optional<std::uint8_t> c = key_character(v)) return pc_key_press(character_key(*c, modifiers));
    // Ctrl with the bracket and backslash keys, wherever a layout has them: the code they type.
    if (!alt && event.character >= 1 && event.character < ctrl::FirstPrintable) {
      return pc_key_press(key_of_byte(static_cast<std::uint8_t>(event.character)));
    }
    return KeyPress::unrecognised();  // Alt or Ctrl with punctuation has no code
  }
  if (event.character != 0) return typed(event.character);
  return std::nullopt;  // a dead key, waiting for the character it starts
}

}  // namespace newexp::win32
