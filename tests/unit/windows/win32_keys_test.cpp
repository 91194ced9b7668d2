// The Windows console's key events as PC key presses: each row is one input record's fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows/win32_key_event.hpp"

namespace newexp::win32 {
namespace {

constexpr std::uint32_t kAlt = kLeftAltPressed;
constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
constexpr std::uint32_t kShift = kShiftPressed;
constexpr std::uint32_t kGrey = kEnhancedKey;
constexpr std::uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;

constexpr std::optional<KeyPress> kNoKey = std::nullopt;
constexpr std::optional<KeyPress> ext(std::uint8_t code) { return KeyPress::extended(code); }
constexpr std::optional<KeyPress> chr(std::uint8_t code) { return KeyPress::character(code); }
constexpr std::optional<KeyPress> kUnrecognised = KeyPress::unrecognised();
constexpr std::optional<KeyPress> kBreak = KeyPress::ctrl_break();

struct Case {
  const char* what;
  std::uint16_t virtual_key;
  std::uint16_t scan_code;
  char16_t character;
  std::uint32_t state;
  std::optional<KeyPress> expected;
  bool key_down = true;
};

std::string describe(const std::optional<KeyPress>& press) {
  if (!press) return "no key press";
  return "kind " + std::to_string(static_cast<int>(press->kind)) + " code " + std::to_string(press->code);
}

const Case kCases[] = {
    // Characters, as typed, in the PC character set.
    {"a", 'A', 0x1E, u'a', 0, chr('a')},
    {"Shift-A", 'A', 0x1E, u'A', kShift, chr('A')},
    {"caps lock a", 'A', 0x1E, u'A', kCapsLockOn, chr('A')},
    {"digit 7", '7', 0x08, u'7', 0, chr('7')},
    {"keypad 7 with NumLock on", vk::Numpad0 + 7, 0x47, u'7', kNumLockOn, chr('7')},
    {"Enter", vk::Return, 0x1C, u'\r', 0, chr(13)},
    {"keypad Enter", vk::Return, 0x1C, u'\r', kGrey, chr(13)},
    {"Ctrl-Enter", vk::Return, 0x1C, u'\n', kCtrl, chr(10)},
    {"Esc", vk::Escape, 0x01, 0x1B, 0, chr(27)},
    {"Backspace", vk::Back, 0x0E, u'\b', 0, chr(8)},
    {"Ctrl-Backspace", vk::Back, 0x0E, 0x7F, kCtrl, chr(127)},
    {"Tab", vk::Tab, 0x0F, u'\t', 0, chr(9)},
    {"e acute", 0xDE, 0x28, u'\u00E9', 0, chr(0x82)},
    {"a character the PC set lacks", 'E', 0x12, u'\u20AC', kAltGr, kNoKey},
    {"AltGr types its character", 'Q', 0x10, u'@', kAltGr, chr('@')},
    {"a dead key", 0xDD, 0x0D, 0, 0, kNoKey},
    {"a character without a virtual key", 0, 0, u'x', 0, chr('x')},
    // Ctrl with letters and the keys that type control codes; Ctrl-C is the key 3, not a break.
    {"Ctrl-C", 'C', 0x2E, 0x03, kCtrl, chr(3)},
    {"Ctrl-A, right Ctrl", 'A', 0x1E, 0x01, kRightCtrlPressed, chr(1)},
    {"Ctrl-Z without a character", 'Z', 0x2C, 0, kCtrl, chr(26)},
    {"Ctrl-2", '2', 0x03, 0, kCtrl, ext(key::Ctrl2)},
    {"Ctrl-6", '6', 0x07, 0x1E, kCtrl | kShift, chr(30)},
    {"Ctrl-minus", vk::OemMinus, 0x0C, 0x1F, kCtrl, chr(31)},
    {"Ctrl-[", 0xDB, 0x1A, 0x1B, kCtrl, chr(27)},
    {"Ctrl-comma", 0xBC, 0x33, 0, kCtrl, kUnrecognised},
    {"Ctrl-Space is a space, as on the PC", vk::Space, 0x39, u' ', kCtrl, chr(' ')},
    {"Ctrl-Shift-2 (Wine's NUL)", '2', 0x03, 0, kCtrl | kShift, ext(key::Ctrl2)},
    // Alt with the keys that have codes, and without.
    {"Alt-Q", 'Q', 0x10, u'q', kAlt, ext(key::AltQ)},
    {"Alt-P", 'P', 0x19, u'p', kAlt, ext(key::AltQ + 9)},
    {"Alt-A", 'A', 0x1E, u'a', kAlt, ext(key::AltA)},
    {"Alt-L", 'L', 0x26, u'l', kAlt, ext(key::AltA + 8)},
    {"Alt-Z, right Alt", 'Z', 0x2C, u'z', kRightAltPressed, ext(key::AltZ)},
    {"Alt-M", 'M', 0x32, u'm', kAlt, ext(key::AltZ + 6)},
    {"Alt-1", '1', 0x02, u'1', kAlt, ext(key::Alt1)},
    {"Alt-0", '0', 0x0B, u'0', kAlt, ext(key::Alt1 + 9)},
    {"Alt-minus", vk::OemMinus, 0x0C, u'-', kAlt, ext(key::AltMinus)},
    {"Alt-equals", vk::OemPlus, 0x0D, u'=', kAlt, ext(key::AltEquals)},
    {"Alt-Shift-A", 'A', 0x1E, u'A', kAlt | kShift, ext(key::AltA)},
    {"Alt-comma", 0xBC, 0x33, u',', kAlt, kUnrecognised},
    {"Alt-Backspace", vk::Back, 0x0E, 0, kAlt, kUnrecognised},
    {"Alt-Esc", vk::Escape, 0x01, 0, kAlt, kUnrecognised},
    // Function keys with each modifier.
    {"F1", vk::F1, 0x3B, 0, 0, ext(key::F1)},
    {"F10", vk::F1 + 9, 0x44, 0, 0, ext(key::F1 + 9)},
    {"Shift-F1", vk::F1, 0x3B, 0, kShift, ext(key::ShiftF1)},
    {"Ctrl-F5", vk::F1 + 4, 0x3F, 0, kCtrl, ext(key::CtrlF1 + 4)},
    {"Alt-F10", vk::F1 + 9, 0x44, 0, kAlt, ext(key::AltF1 + 9)},
    {"Ctrl-Alt-F1 counts Alt", vk::F1, 0x3B, 0, kCtrl | kAlt, ext(key::AltF1)},
    {"F11", vk::F1 + 10, 0x57, 0, 0, ext(key::F11)},
    {"Shift-F12", vk::F1 + 11, 0x58, 0, kShift, ext(key::ShiftF12)},
    {"Ctrl-F11", vk::F1 + 10, 0x57, 0, kCtrl, ext(key::CtrlF11)},
    {"Alt-F12", vk::F1 + 11, 0x58, 0, kAlt, ext(key::AltF12)},
    {"F13", vk::F1 + 12, 0x64, 0, 0, kUnrecognised},
    {"F24", vk::F1 + 23, 0x76, 0, kShift, kUnrecognised},
    // Cursor keys: the grey ones and the keypad's give the same codes.
    {"grey Home", vk::Home, 0x47, 0, kGrey, ext(key::Home)},
    {"keypad Home", vk::Home, 0x47, 0, 0, ext(key::Home)},
    {"Up", vk::Up, 0x48, 0, kGrey, ext(key::Up)},
    {"Shift-Up", vk::Up, 0x48, 0, kGrey | kShift, ext(key::Up)},
    {"PgUp", vk::Prior, 0x49, 0, kGrey, ext(key::PgUp)},
    {"Left", vk::Left, 0x4B, 0, kGrey, ext(key::Left)},
    {"Right", vk::Right, 0x4D, 0, kGrey, ext(key::Right)},
    {"End", vk::End, 0x4F, 0, kGrey, ext(key::End)},
    {"Down", vk::Down, 0x50, 0, kGrey, ext(key::Down)},
    {"PgDn", vk::Next, 0x51, 0, kGrey, ext(key::PgDn)},
    {"Ins", vk::Insert, 0x52, 0, kGrey, ext(key::Ins)},
    {"keypad Del", vk::Delete, 0x53, 0, 0, ext(key::Del)},
    {"Shift-Tab", vk::Tab, 0x0F, 0, kShift, ext(key::ShiftTab)},
    {"Ctrl-Left", vk::Left, 0x4B, 0, kGrey | kCtrl, ext(key::CtrlLeft)},
    {"Ctrl-Right", vk::Right, 0x4D, 0, kGrey | kCtrl, ext(key::CtrlRight)},
    {"Ctrl-Home", vk::Home, 0x47, 0, kGrey | kCtrl, ext(key::CtrlHome)},
    {"Ctrl-End", vk::End, 0x4F, 0, kGrey | kCtrl, ext(key::CtrlEnd)},
    {"Ctrl-PgUp", vk::Prior, 0x49, 0, kGrey | kCtrl, ext(key::CtrlPgUp)},
    {"Ctrl-PgDn", vk::Next, 0x51, 0, kGrey | kCtrl, ext(key::CtrlPgDn)},
    {"Ctrl-Up", vk::Up, 0x48, 0, kGrey | kCtrl, kUnrecognised},
    {"Ctrl-Del", vk::Delete, 0x53, 0, kGrey | kCtrl, kUnrecognised},
    {"Alt-Left (grey)", vk::Left, 0x4B, 0, kGrey | kAlt, kUnrecognised},
    {"Ctrl-Tab", vk::Tab, 0x0F, 0, kCtrl, kUnrecognised},
    {"keypad centre", vk::Clear, 0x4C, 0, 0, kUnrecognised},
    {"Ctrl-PrtSc", vk::Snapshot, 0x37, 0, kCtrl, ext(key::CtrlPrtSc)},
    // Break, and the keys that are no key press of their own.
    {"Ctrl-Break", vk::Cancel, 0x46, 0x03, kCtrl | kGrey, kBreak},
    {"Ctrl-Pause", vk::Pause, 0x45, 0, kCtrl, kBreak},
    {"Pause", vk::Pause, 0x45, 0, 0, kUnrecognised},
    {"Shift alone", vk::Shift, 0x2A, 0, kShift, kNoKey},
    {"Ctrl alone", vk::Control, 0x1D, 0, kCtrl, kNoKey},
    {"Alt alone", vk::Menu, 0x38, 0, kAlt, kNoKey},
    {"NumLock", vk::NumLock, 0x45, 0, kNumLockOn, kNoKey},
    {"Windows key", vk::LeftWin, 0x5B, 0, kGrey, kNoKey},
    {"release of a letter", 'A', 0x1E, u'a', 0, kNoKey, false},
    // Alt with keypad digits numbers a character, typed when Alt is let go.
    {"Alt with keypad 1", vk::Numpad0 + 1, 0x4F, 0, kAlt | kNumLockOn, kNoKey},
    {"Alt with keypad 3, NumLock off", vk::Next, 0x51, 0, kAlt, kNoKey},
    {"Alt let go after 130", vk::Menu, 0x38, u'\u00E9', 0, chr(0x82), false},
    {"Alt let go after 1", vk::Menu, 0x38, u'\u263A', 0, chr(1), false},
    {"Alt let go alone", vk::Menu, 0x38, 0, 0, kNoKey, false},
    // No virtual key: the PC scan code names the key.
    {"scan code of Home", 0, 0x47, 0, 0, ext(key::Home)},
    {"scan code of F1 with Shift", 0, 0x3B, 0, kShift, ext(key::ShiftF1)},
    {"scan code of nothing known", 0, 0x70, 0, 0, kUnrecognised},
};

TEST(Win32Keys, InputRecordFieldsMapToPcKeyPresses) {
  for (const Case& c : kCases) {
    ConsoleKeyEvent event;
    event.key_down = c.key_down;
    event.virtual_key = c.virtual_key;
    event.scan_code = c.scan_code;
    event.character = c.character;
    event.control_state = c.state;
    const std::optional<KeyPress> got = key_press_for(event);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << describe(got) << ", expected " << describe(c.expected);
  }
}

}  // namespace
}  // namespace newexp::win32
