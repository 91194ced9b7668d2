// The PC keyboard behind the terminal's sequences: a key as a terminal names it, with its
// modifiers, and the PC key press that it is. Here a key's meaning is decided.
#pragma once

#include <cstdint>

#include "console/key_press.hpp"

namespace newexp {

// Modifier bits, in xterm's order (its modifier parameter is 1 + these bits). Super, Hyper and Meta
// have no PC counterpart: a key with one of them is unrecognised.
namespace modifier {
inline constexpr std::uint8_t Shift = 1;
inline constexpr std::uint8_t Alt = 2;
inline constexpr std::uint8_t Ctrl = 4;
inline constexpr std::uint8_t Foreign = 8;
}  // namespace modifier

// The keys that the sequences name, before their modifiers are applied.
enum class KeyName : std::uint8_t {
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
  Character,  // a character key: see TerminalKey::character
};

constexpr KeyName function_key(int n) { return static_cast<KeyName>(static_cast<int>(KeyName::F1) + n - 1); }

// A key as the terminal sends it: a named key or a character key, with modifier bits.
struct TerminalKey {
  KeyName name = KeyName::Unknown;
  std::uint8_t character = 0;  // for KeyName::Character
  std::uint8_t modifiers = 0;

  friend constexpr bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

constexpr TerminalKey named_key(KeyName name, std::uint8_t modifiers = 0) { return {name, 0, modifiers}; }
constexpr TerminalKey character_key(std::uint8_t c, std::uint8_t modifiers = 0) {
  return {KeyName::Character, c, modifiers};
}

// The key that one byte typed on its own is (control codes included).
TerminalKey key_of_byte(std::uint8_t byte);

// The PC key press that a key with its modifiers gives: a character, an extended key code, Ctrl-Break,
// or an extended key without a code of its own.
KeyPress pc_key_press(const TerminalKey& key);

}  // namespace newexp
