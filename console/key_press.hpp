// One key press as the PC keyboard delivers it: a character, an extended key with its key code,
// or Ctrl-Break.
#pragma once

#include <cstdint>

namespace newexp {

// Key codes of the extended keys (the scan codes a PC keyboard reports for them).
namespace key {
inline constexpr std::uint8_t Ctrl2 = 3;
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t AltQ = 16;  // Alt-Q W E R T Y U I O P: 16-25
inline constexpr std::uint8_t AltA = 30;  // Alt-A S D F G H J K L: 30-38
inline constexpr std::uint8_t AltZ = 44;  // Alt-Z X C V B N M: 44-50
inline constexpr std::uint8_t F1 = 59;    // F1-F10: 59-68
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
inline constexpr std::uint8_t ShiftF1 = 84;  // Shift-F1-F10: 84-93
inline constexpr std::uint8_t CtrlF1 = 94;   // Ctrl-F1-F10: 94-103
inline constexpr std::uint8_t AltF1 = 104;   // Alt-F1-F10: 104-113
inline constexpr std::uint8_t CtrlPrtSc = 114;
inline constexpr std::uint8_t CtrlLeft = 115;
inline constexpr std::uint8_t CtrlRight = 116;
inline constexpr std::uint8_t CtrlEnd = 117;
inline constexpr std::uint8_t CtrlPgDn = 118;
inline constexpr std::uint8_t CtrlHome = 119;
inline constexpr std::uint8_t Alt1 = 120;  // Alt-1-9, Alt-0: 120-129
inline constexpr std::uint8_t AltMinus = 130;
inline constexpr std::uint8_t AltEquals = 131;
inline constexpr std::uint8_t CtrlPgUp = 132;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
inline constexpr std::uint8_t ShiftF11 = 135;
inline constexpr std::uint8_t ShiftF12 = 136;
inline constexpr std::uint8_t CtrlF11 = 137;
inline constexpr std::uint8_t CtrlF12 = 138;
inline constexpr std::uint8_t AltF11 = 139;
inline constexpr std::uint8_t AltF12 = 140;
}  // namespace key

struct KeyPress {
  enum class Kind : std::uint8_t {
    Character,     // code is the character, 1 to 255
    Extended,      // code is the key code of a recognised extended key
    Break,         // Ctrl-Break
    Unrecognised,  // an extended key with no key code of its own (Ctrl-Up, Alt-Backspace, ...)
  };
  Kind kind = Kind::Unrecognised;
  std::uint8_t code = 0;

  static constexpr KeyPress character(std::uint8_t c) { return {Kind::Character, c}; }
  static constexpr KeyPress extended(std::uint8_t c) { return {Kind::Extended, c}; }
  static constexpr KeyPress ctrl_break() { return {Kind::Break, 0}; }
  static constexpr KeyPress unrecognised() { return {Kind::Unrecognised, 0}; }

  friend constexpr bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace newexp
