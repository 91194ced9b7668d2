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
inline constexpr std::uint8_t AltP = 25;
inline constexpr std::uint8_t AltA = 30;  // Alt-A S D F G H J K L: 30-38
inline constexpr std::uint8_t AltL = 38;
inline constexpr std::uint8_t AltZ = 44;  // Alt-Z X C V B N M: 44-50
inline constexpr std::uint8_t AltM = 50;
inline constexpr std::uint8_t F1 = 59;  // F1-F10: 59-68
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
inline constexpr std::uint8_t AltF10 = 113;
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

// The control characters that the console and the line editor act on, named after what they do on the
// screen or in an entry; the comment gives the Ctrl key that types each one.
namespace ctrl {
inline constexpr std::uint8_t Null = 0;          // Ctrl-2
inline constexpr std::uint8_t WordLeft = 2;      // Ctrl-B
inline constexpr std::uint8_t Break = 3;         // Ctrl-C
inline constexpr std::uint8_t EraseToEnd = 5;    // Ctrl-E
inline constexpr std::uint8_t WordRight = 6;     // Ctrl-F
inline constexpr std::uint8_t Bell = 7;          // Ctrl-G
inline constexpr std::uint8_t Backspace = 8;     // Ctrl-H
inline constexpr std::uint8_t Tab = 9;           // Ctrl-I
inline constexpr std::uint8_t LineFeed = 10;     // Ctrl-J
inline constexpr std::uint8_t Home = 11;         // Ctrl-K
inline constexpr std::uint8_t ClearScreen = 12;  // Ctrl-L, the form feed
inline constexpr std::uint8_t Enter = 13;        // Ctrl-M, the carriage return
inline constexpr std::uint8_t End = 14;          // Ctrl-N
inline constexpr std::uint8_t Insert = 18;       // Ctrl-R
inline constexpr std::uint8_t KeyLabels = 20;    // Ctrl-T
inline constexpr std::uint8_t EraseLine = 21;    // Ctrl-U
inline constexpr std::uint8_t Esc = 27;          // Ctrl-left bracket
inline constexpr std::uint8_t Right = 28;        // Ctrl-backslash
inline constexpr std::uint8_t Left = 29;         // Ctrl-right bracket
inline constexpr std::uint8_t Up = 30;           // Ctrl-6
inline constexpr std::uint8_t Down = 31;         // Ctrl-minus
inline constexpr std::uint8_t FirstPrintable = 32;
}  // namespace ctrl

// Characters that the keyboard may deliver but that neither an entry nor the key poll takes.
inline constexpr std::uint8_t kDiscardedCharacter = 253;
// Taken from the keyboard, but discarded when it comes from a redirected standard input.
inline constexpr std::uint8_t kDiscardedFromStream = 254;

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
