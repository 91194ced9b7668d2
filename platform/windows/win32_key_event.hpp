// One key event of the Windows console, with the fields of its input record, and the PC key press it
// stands for. The mapping is pure (no Windows header), so it builds and is tested on any machine.
#pragma once

#include <cstdint>
#include <optional>

#include "console/key_press.hpp"

namespace newexp::win32 {

// The bits of the record's control key state.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kNumLockOn = 0x0020;
inline constexpr std::uint32_t kScrollLockOn = 0x0040;
inline constexpr std::uint32_t kCapsLockOn = 0x0080;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;  // a grey key of the extended keyboard

// The virtual-key codes the mapping looks at.
namespace vk {
inline constexpr std::uint16_t Cancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t Back = 0x08;
inline constexpr std::uint16_t Tab = 0x09;
inline constexpr std::uint16_t Clear = 0x0C;  // the keypad's centre key with NumLock off
inline constexpr std::uint16_t Return = 0x0D;
inline constexpr std::uint16_t Shift = 0x10;
inline constexpr std::uint16_t Control = 0x11;
inline constexpr std::uint16_t Menu = 0x12;  // Alt
inline constexpr std::uint16_t Pause = 0x13;
inline constexpr std::uint16_t Capital = 0x14;
inline constexpr std::uint16_t Escape = 0x1B;
inline constexpr std::uint16_t Space = 0x20;
inline constexpr std::uint16_t Prior = 0x21;  // PgUp
inline constexpr std::uint16_t Next = 0x22;   // PgDn
inline constexpr std::uint16_t End = 0x23;
inline constexpr std::uint16_t Home = 0x24;
inline constexpr std::uint16_t Left = 0x25;
inline constexpr std::uint16_t Up = 0x26;
inline constexpr std::uint16_t Right = 0x27;
inline constexpr std::uint16_t Down = 0x28;
inline constexpr std::uint16_t Snapshot = 0x2C;  // PrtSc
inline constexpr std::uint16_t Insert = 0x2D;
inline constexpr std::uint16_t Delete = 0x2E;
inline constexpr std::uint16_t Digit0 = 0x30;   // '0'-'9': 0x30-0x39
inline constexpr std::uint16_t LetterA = 0x41;  // 'A'-'Z': 0x41-0x5A
inline constexpr std::uint16_t LeftWin = 0x5B;
inline constexpr std::uint16_t RightWin = 0x5C;
inline constexpr std::uint16_t Numpad0 = 0x60;  // keypad 0-9 with NumLock on: 0x60-0x69
inline constexpr std::uint16_t F1 = 0x70;       // F1-F24: 0x70-0x87
inline constexpr std::uint16_t NumLock = 0x90;
inline constexpr std::uint16_t Scroll = 0x91;
inline constexpr std::uint16_t LeftShift = 0xA0;  // left and right Shift, Ctrl, Alt: 0xA0-0xA5
inline constexpr std::uint16_t RightMenu = 0xA5;
inline constexpr std::uint16_t OemPlus = 0xBB;   // = and +
inline constexpr std::uint16_t OemMinus = 0xBD;  // - and _
}  // namespace vk

struct ConsoleKeyEvent {
  bool key_down = true;
  std::uint16_t repeat_count = 1;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;  // the UTF-16 character the key typed, 0 for none
  std::uint32_t control_state = 0;
};

// The key press that the event stands for, once (the caller repeats it `repeat_count` times); nothing
// for events that are no key press of their own: releases, Shift, Ctrl, Alt and the lock keys alone,
// and the keypad digits of an Alt+number character, which comes with the release of Alt.
std::optional<KeyPress> key_press_for(const ConsoleKeyEvent& event);

}  // namespace newexp::win32
