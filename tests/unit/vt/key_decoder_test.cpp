#include "vt/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace newexp {
namespace {

using Kind = KeyPress::Kind;

KeyPress ext(std::uint8_t code) { return KeyPress::extended(code); }
KeyPress chr(std::uint8_t code) { return KeyPress::character(code); }
const KeyPress kUnrecognised = KeyPress::unrecognised();

// What the program gets from the decoder: the PC key press of each key, and the replies.
using Event = std::variant<KeyPress, CursorStyleReply, DeviceAttributesReply, KeyboardProtocolReply, ModeReport,
                           CursorColourReport, TerminalVersionReply>;

Event as_event(const TerminalInput& input) {
  return std::visit(
      [](const auto& what) -> Event {
        if constexpr (std::is_same_v<std::decay_t<decltype(what)>, TerminalKey>) {
          return pc_key_press(what);
        } else {
          return what;
        }
      },
      input);
}

// Events as text, so that a failure shows what came out.
std::string text(const Event& event) {
  if (const auto* style = std::get_if<CursorStyleReply>(&event)) {
    return "cursor style " + std::to_string(style->style) + (style->valid ? "" : " (refused)");
  }
  if (std::holds_alternative<DeviceAttributesReply>(event)) return "device attributes";
  if (const auto* protocol = std::get_if<KeyboardProtocolReply>(&event)) {
    return "keyboard protocol " + std::to_string(protocol->flags);
  }
  if (const auto* mode = std::get_if<ModeReport>(&event)) {
    return "mode " + std::to_string(mode->mode) + " is " + std::to_string(mode->value);
  }
  if (const auto* colour = std::get_if<CursorColourReport>(&event)) return "cursor colour " + colour->text;
  const KeyPress& key = std::get<KeyPress>(event);
  switch (key.kind) {
    case Kind::Character: return "char " + std::to_string(key.code);
    case Kind::Extended: return "ext " + std::to_string(key.code);
    case Kind::Break: return "Ctrl-Break";
    case Kind::Unrecognised: return key.code == 0 ? "unrecognised" : "unrecognised " + std::to_string(key.code);
  }
  return "?";
}

std::vector<std::string> texts(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(text(e));
  return out;
}

std::vector<std::string> drain(KeyDecoder& decoder) {
  std::vector<std::string> out;
  while (const std::optional<TerminalInput> e = decoder.next()) out.push_back(text(as_event(*e)));
  return out;
}

// Everything that `bytes` decode to, with the Esc timeout at the end.
std::vector<std::string> decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder;
  decoder.set_utf8(utf8);
  decoder.feed(bytes);
  decoder.timeout();
  return drain(decoder);
}

struct Case {
  const char* name;
  std::string bytes;
  KeyPress key;
};

// Each sequence decodes to its key as soon as it is complete (no timeout), and the byte after it
// is the next key.
void expect_keys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.feed(c.bytes + "x");
    EXPECT_EQ(drain(decoder), texts({c.key, chr('x')}));
    EXPECT_FALSE(decoder.has_partial());
  }
}

TEST(KeyDecoder, XtermCursorEditingAndFunctionKeys) {
  expect_keys({
      {"Up", "\x1b[A", ext(key::Up)},
      {"Up, application mode", "\x1bOA", ext(key::Up)},
      {"Down", "\x1b[B", ext(key::Down)},
      {"Down, application mode", "\x1bOB", ext(key::Down)},
      {"Right", "\x1b[C", ext(key::Right)},
      {"Right, application mode", "\x1bOC", ext(key::Right)},
      {"Left", "\x1b[D", ext(key::Left)},
      {"Left, application mode", "\x1bOD", ext(key::Left)},
      {"Home", "\x1b[H", ext(key::Home)},
      {"Home, application mode", "\x1bOH", ext(key::Home)},
      {"End", "\x1b[F", ext(key::End)},
      {"End, application mode", "\x1bOF", ext(key::End)},
      {"PgUp", "\x1b[5~", ext(key::PgUp)},
      {"PgDn", "\x1b[6~", ext(key::PgDn)},
      {"Ins", "\x1b[2~", ext(key::Ins)},
      {"Del", "\x1b[3~", ext(key::Del)},
      {"Shift-Tab", "\x1b[Z", ext(key::ShiftTab)},
      {"F1", "\x1bOP", ext(key::F1)},
      {"F2", "\x1bOQ", ext(key::F1 + 1)},
      {"F3", "\x1bOR", ext(key::F1 + 2)},
      {"F4", "\x1bOS", ext(key::F1 + 3)},
      {"F5", "\x1b[15~", ext(key::F1 + 4)},
      {"F6", "\x1b[17~", ext(key::F1 + 5)},
      {"F7", "\x1b[18~", ext(key::F1 + 6)},
      {"F8", "\x1b[19~", ext(key::F1 + 7)},
      {"F9", "\x1b[20~", ext(key::F1 + 8)},
      {"F10", "\x1b[21~", ext(key::F1 + 9)},
      {"F11", "\x1b[23~", ext(key::F11)},
      {"F12", "\x1b[24~", ext(key::F12)},
      {"Shift-Up is Up", "\x1b[1;2A", ext(key::Up)},
      {"Shift-Home is Home", "\x1b[1;2H", ext(key::Home)},
      {"Shift-Del is Del", "\x1b[3;2~", ext(key::Del)},
  });
}

TEST(KeyDecoder, XtermModifierParameters) {
  expect_keys({
      {"Ctrl-Left", "\x1b[1;5D", ext(key::CtrlLeft)},
      {"Ctrl-Right", "\x1b[1;5C", ext(key::CtrlRight)},
      {"Ctrl-Home", "\x1b[1;5H", ext(key::CtrlHome)},
      {"Ctrl-End", "\x1b[1;5F", ext(key::CtrlEnd)},
      {"Ctrl-PgUp", "\x1b[5;5~", ext(key::CtrlPgUp)},
      {"Ctrl-PgDn", "\x1b[6;5~", ext(key::CtrlPgDn)},
      {"Shift-F1", "\x1b[1;2P", ext(key::ShiftF1)},
      {"Ctrl-F2", "\x1b[1;5Q", ext(key::CtrlF1 + 1)},
      {"Alt-F3", "\x1b[1;3R", ext(key::AltF1 + 2)},
      {"Shift-F4", "\x1b[1;2S", ext(key::ShiftF1 + 3)},
      {"Shift-F5", "\x1b[15;2~", ext(key::ShiftF1 + 4)},
      {"Ctrl-F10", "\x1b[21;5~", ext(key::CtrlF1 + 9)},
      {"Alt-F10", "\x1b[21;3~", ext(key::AltF1 + 9)},
      {"Shift-F11", "\x1b[23;2~", ext(key::ShiftF11)},
      {"Shift-F12", "\x1b[24;2~", ext(key::ShiftF12)},
      {"Ctrl-F11", "\x1b[23;5~", ext(key::CtrlF11)},
      {"Ctrl-F12", "\x1b[24;5~", ext(key::CtrlF12)},
      {"Alt-F11", "\x1b[23;3~", ext(key::AltF11)},
      {"Alt-F12", "\x1b[24;3~", ext(key::AltF12)},
      {"Ctrl-Shift-F1: Ctrl counts before Shift", "\x1b[1;6P", ext(key::CtrlF1)},
      {"Alt-Ctrl-F1: Alt counts before Ctrl", "\x1b[1;7P", ext(key::AltF1)},
      {"Alt-Shift-F5", "\x1b[15;4~", ext(key::AltF1 + 4)},
      {"Ctrl-Left with Num Lock in kitty's form", "\x1b[1;133D", ext(key::CtrlLeft)},
  });
}

TEST(KeyDecoder, TmuxScreenAndLinuxConsoleForms) {
  expect_keys({
      {"tmux/screen Home", "\x1b[1~", ext(key::Home)},
      {"tmux/screen End", "\x1b[4~", ext(key::End)},
      {"Linux F1", "\x1b[[A", ext(key::F1)},
      {"Linux F2", "\x1b[[B", ext(key::F1 + 1)},
      {"Linux F5", "\x1b[[E", ext(key::F1 + 4)},
      {"Linux Shift-F3 (F13)", "\x1b[25~", ext(key::ShiftF1 + 2)},
      {"Linux Shift-F10 (F20)", "\x1b[34~", ext(key::ShiftF1 + 9)},
  });
}

TEST(KeyDecoder, RxvtForms) {
  expect_keys({
      {"Home", "\x1b[7~", ext(key::Home)},
      {"End", "\x1b[8~", ext(key::End)},
      {"F1", "\x1b[11~", ext(key::F1)},
      {"F4", "\x1b[14~", ext(key::F1 + 3)},
      {"Ctrl-Home", "\x1b[7^", ext(key::CtrlHome)},
      {"Ctrl-End", "\x1b[8^", ext(key::CtrlEnd)},
      {"Ctrl-PgUp", "\x1b[5^", ext(key::CtrlPgUp)},
      {"Ctrl-PgDn", "\x1b[6^", ext(key::CtrlPgDn)},
      {"Ctrl-Left", "\x1bOd", ext(key::CtrlLeft)},
      {"Ctrl-Right", "\x1bOc", ext(key::CtrlRight)},
      {"Shift-Left", "\x1b[d", ext(key::Left)},
      {"Shift-Right", "\x1b[c", ext(key::Right)},
      {"Shift-Ins", "\x1b[2$", ext(key::Ins)},
      {"Shift-Del", "\x1b[3$", ext(key::Del)},
      {"Shift-F1 is F11", "\x1b[23~", ext(key::F11)},
      {"Shift-F3", "\x1b[25~", ext(key::ShiftF1 + 2)},
      {"Shift-F11", "\x1b[23$", ext(key::ShiftF11)},
      {"Shift-F12", "\x1b[24$", ext(key::ShiftF12)},
      {"Ctrl-F1", "\x1b[11^", ext(key::CtrlF1)},
      {"Ctrl-F10", "\x1b[21^", ext(key::CtrlF1 + 9)},
      {"Ctrl-F11", "\x1b[23^", ext(key::CtrlF11)},
      {"Ctrl-F12", "\x1b[24^", ext(key::CtrlF12)},
      {"Ctrl-Shift-F3", "\x1b[25^", ext(key::CtrlF1 + 2)},
      {"Ctrl-Shift-F11", "\x1b[23@", ext(key::CtrlF11)},
      {"Alt-F1", "\x1b\x1b[11~", ext(key::AltF1)},
      {"Alt-F12", "\x1b\x1b[24~", ext(key::AltF12)},
      {"Alt-Shift-F3", "\x1b\x1b[25~", ext(key::AltF1 + 2)},
  });
}

TEST(KeyDecoder, KeysWithoutAKeyCodeAreUnrecognisedAndConsumedWhole) {
  expect_keys({
      {"Ctrl-Up", "\x1b[1;5A", kUnrecognised},
      {"rxvt Ctrl-Up", "\x1bOa", kUnrecognised},
      {"Ctrl-Down", "\x1b[1;5B", kUnrecognised},
      {"rxvt Ctrl-Down", "\x1bOb", kUnrecognised},
      {"Ctrl-Ins", "\x1b[2;5~", kUnrecognised},
      {"rxvt Ctrl-Ins", "\x1b[2^", kUnrecognised},
      {"Ctrl-Del", "\x1b[3;5~", kUnrecognised},
      {"rxvt Ctrl-Del", "\x1b[3^", kUnrecognised},
      {"Alt-Up", "\x1b[1;3A", kUnrecognised},
      {"Esc-prefixed Alt-Up", "\x1b\x1b[A", kUnrecognised},
      {"Esc-prefixed Alt-Home", "\x1b\x1bOH", kUnrecognised},
      {"Alt-Shift-Tab", "\x1b\x1b[Z", kUnrecognised},
      {"keypad centre", "\x1b[E", kUnrecognised},
      {"keypad centre, application", "\x1bOE", kUnrecognised},
      {"Linux keypad centre", "\x1b[G", kUnrecognised},
      {"Ctrl-Tab (kitty)", "\x1b[9;5u", kUnrecognised},
      {"Ctrl-Tab (modifyOtherKeys)", "\x1b[27;5;9~", kUnrecognised},
      {"Alt-comma", "\x1b,", kUnrecognised},
      {"Alt-Backspace", "\x1b\x7f", kUnrecognised},
      {"Alt-Ctrl-H", "\x1b\b", kUnrecognised},
      {"Alt-Enter", "\x1b\r", kUnrecognised},
      {"Alt-Tab", "\x1b\t", kUnrecognised},
      {"Super-Up", "\x1b[1;9A", kUnrecognised},
      {"Pause alone", "\x1b[57362u", kUnrecognised},
      {"unknown CSI n ~", "\x1b[99~", kUnrecognised},
      {"unknown final", "\x1b[1;5X", kUnrecognised},
      {"too many parameters", "\x1b[1;2;3~", kUnrecognised},
      {"parameters and intermediates", "\x1b[12;34;56$%z", kUnrecognised},
      {"parameter after an intermediate", "\x1b[1 2A", kUnrecognised},
      {"unknown Linux function key", "\x1b[[Z", kUnrecognised},
      {"unknown SS3", "\x1bOz", kUnrecognised},
  });
}

TEST(KeyDecoder, CtrlBreakAndOtherKeysInKittyAndModifyOtherKeysForms) {
  expect_keys({
      {"Ctrl-Pause, kitty", "\x1b[57362;5u", KeyPress::ctrl_break()},
      {"Ctrl-Pause, kitty with event type", "\x1b[57362;5:1u", KeyPress::ctrl_break()},
      {"Ctrl-Pause, kitty with Caps Lock", "\x1b[57362;69u", KeyPress::ctrl_break()},
      {"Ctrl-Pause, modifyOtherKeys", "\x1b[27;5;65299~", KeyPress::ctrl_break()},
      {"Ctrl-Pause, modifyOtherKeys CSI u", "\x1b[65299;5u", KeyPress::ctrl_break()},
      {"Break keysym", "\x1b[27;5;65387~", KeyPress::ctrl_break()},
      {"Ctrl-PrtSc, kitty", "\x1b[57361;5u", ext(key::CtrlPrtSc)},
      {"Ctrl-a", "\x1b[97;5u", chr(1)},
      {"Ctrl-a, modifyOtherKeys", "\x1b[27;5;97~", chr(1)},
      {"Ctrl-Shift-Z", "\x1b[90;6u", chr(26)},
      {"Alt-a", "\x1b[97;3u", ext(key::AltA)},
      {"Shift-a", "\x1b[97;2u", chr('A')},
      {"Ctrl-Enter", "\x1b[13;5u", chr(10)},
      {"Ctrl-Backspace", "\x1b[127;5u", chr(127)},
      {"Ctrl-2", "\x1b[50;5u", ext(key::Ctrl2)},
      {"Ctrl-Space is a space", "\x1b[32;5u", chr(' ')},
      {"Ctrl-6", "\x1b[54;5u", chr(30)},
      {"Ctrl-minus", "\x1b[45;5u", chr(31)},
      {"Ctrl-comma has no code", "\x1b[44;5u", kUnrecognised},
      {"Shift-Tab", "\x1b[9;2u", ext(key::ShiftTab)},
      {"Esc", "\x1b[27u", chr(27)},
      {"e acute", "\x1b[233u", chr(130)},
  });
}

TEST(KeyDecoder, KittysKeypadNumbersAreThePcKeysTheyStandFor) {
  expect_keys({
      {"KP_0", "\x1b[57399u", chr('0')},
      {"KP_5", "\x1b[57404u", chr('5')},
      {"KP_9", "\x1b[57408u", chr('9')},
      {"KP_7 with Num Lock", "\x1b[57406;129u", chr('7')},
      {"KP_Decimal", "\x1b[57409u", chr('.')},
      {"KP_Divide", "\x1b[57410u", chr('/')},
      {"KP_Multiply", "\x1b[57411u", chr('*')},
      {"KP_Subtract", "\x1b[57412u", chr('-')},
      {"KP_Add", "\x1b[57413u", chr('+')},
      {"KP_Enter", "\x1b[57414u", chr(13)},
      {"Ctrl-KP_Enter", "\x1b[57414;5u", chr(10)},
      {"KP_Equal", "\x1b[57415u", chr('=')},
      {"KP_Separator", "\x1b[57416u", chr(',')},
      {"KP_Left", "\x1b[57417u", ext(key::Left)},
      {"KP_Right", "\x1b[57418u", ext(key::Right)},
      {"Ctrl-KP_Right", "\x1b[57418;5u", ext(key::CtrlRight)},
      {"KP_Up", "\x1b[57419u", ext(key::Up)},
      {"KP_Down", "\x1b[57420u", ext(key::Down)},
      {"KP_Page_Up", "\x1b[57421u", ext(key::PgUp)},
      {"KP_Page_Down", "\x1b[57422u", ext(key::PgDn)},
      {"KP_Home", "\x1b[57423u", ext(key::Home)},
      {"KP_End", "\x1b[57424u", ext(key::End)},
      {"Ctrl-KP_End", "\x1b[57424;5u", ext(key::CtrlEnd)},
      {"Shift-KP_End", "\x1b[57424;2u", ext(key::End)},
      {"KP_Insert", "\x1b[57425u", ext(key::Ins)},
      {"KP_Delete", "\x1b[57426u", ext(key::Del)},
      {"KP_Begin", "\x1b[57427u", kUnrecognised},
      {"KP_Begin, tilde form", "\x1b[57427~", kUnrecognised},
      {"KP_Home, a release event", "\x1b[57423;1:3u", ext(key::Home)},
  });
}

TEST(KeyDecoder, KittysOtherFunctionalKeysHaveTheirPcMeaning) {
  expect_keys({
      {"Escape", "\x1b[57344u", chr(27)},
      {"Enter", "\x1b[57345u", chr(13)},
      {"Backspace", "\x1b[57347u", chr(8)},
      {"Delete", "\x1b[57349u", ext(key::Del)},
      {"End", "\x1b[57357u", ext(key::End)},
      {"Menu", "\x1b[57363u", kUnrecognised},
      {"F1", "\x1b[57364u", ext(key::F1)},
      {"Shift-F5", "\x1b[57368;2u", ext(key::ShiftF1 + 4)},
      {"F12", "\x1b[57375u", ext(key::F12)},
      {"F13", "\x1b[57376u", kUnrecognised},
      {"F35", "\x1b[57398u", kUnrecognised},
      {"Media play", "\x1b[57428u", kUnrecognised},
      {"Mute", "\x1b[57440u", kUnrecognised},
  });
  // The lock and modifier keys alone give the PC no key press.
  for (const int number : {57358, 57359, 57360, 57441, 57442, 57447, 57453, 57454}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(decode("\x1b[" + std::to_string(number) + ";5ux"), texts({chr('x')}));
  }
  // Every number of the table is read whole, at most one key, whatever the modifiers.
  for (int number = 57344; number <= 57454; ++number) {
    for (const char* modifiers : {"", ";2", ";5", ";3:2"}) {
      SCOPED_TRACE(std::to_string(number) + modifiers);
      const std::vector<std::string> events = decode("\x1b[" + std::to_string(number) + modifiers + "ux");
      ASSERT_FALSE(events.empty());
      EXPECT_LE(events.size(), 2u);
      EXPECT_EQ(events.back(), text(chr('x')));
    }
  }
}

TEST(KeyDecoder, ApplicationKeypadDigitsAreTheirKeysWithNumLockOff) {
  // rxvt and st send these after keypad transmit for the keypad with Num Lock off; the operators,
  // Enter and = stay what they are.
  expect_keys({
      {"KP_Insert", "\x1bOp", ext(key::Ins)},
      {"KP_End", "\x1bOq", ext(key::End)},
      {"KP_Down", "\x1bOr", ext(key::Down)},
      {"KP_Page_Down", "\x1bOs", ext(key::PgDn)},
      {"KP_Left", "\x1bOt", ext(key::Left)},
      {"KP_Begin", "\x1bOu", kUnrecognised},
      {"KP_Right", "\x1bOv", ext(key::Right)},
      {"KP_Home", "\x1bOw", ext(key::Home)},
      {"KP_Up", "\x1bOx", ext(key::Up)},
      {"KP_Page_Up", "\x1bOy", ext(key::PgUp)},
      {"KP_Delete", "\x1bOn", ext(key::Del)},
      {"KP_Multiply", "\x1bOj", chr('*')},
      {"KP_Add", "\x1bOk", chr('+')},
      {"KP_Separator", "\x1bOl", chr(',')},
      {"KP_Subtract", "\x1bOm", chr('-')},
      {"KP_Divide", "\x1bOo", chr('/')},
      {"KP_Equal", "\x1bOX", chr('=')},
      {"KP_Enter", "\x1bOM", chr(13)},
      {"Ctrl-KP_Home, with a modifier", "\x1bO5w", ext(key::CtrlHome)},
      {"Ctrl-KP_End, as mlterm sends it", "\x1bO0;5q", ext(key::CtrlEnd)},
      {"Ctrl-Left, as mlterm2's entry names it", "\x1bO1;5D", ext(key::CtrlLeft)},
  });
}

TEST(KeyDecoder, BytesAreCharacters) {
  for (int b = 1; b < 128; ++b) {
    if (b == 27) continue;
    SCOPED_TRACE(b);
    // The terminal's Backspace (DEL or Ctrl-H) is the PC's Backspace, 8.
    const int expected = b == 127 ? 8 : b;
    EXPECT_EQ(decode(std::string(1, static_cast<char>(b))), texts({chr(static_cast<std::uint8_t>(expected))}));
  }
  EXPECT_EQ(decode(std::string(1, '\0')), texts({ext(key::Ctrl2)}));
  EXPECT_EQ(decode("\x1b"), texts({chr(27)}));
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(decode(std::string(1, static_cast<char>(b)), false), texts({chr(static_cast<std::uint8_t>(b))}));
  }
}

TEST(KeyDecoder, AltWithLettersDigitsMinusAndEquals) {
  expect_keys({
      {"Alt-Q", "\x1bq", ext(key::AltQ)},
      {"Alt-P", "\x1bp", ext(key::AltQ + 9)},
      {"Alt-A",
       "\x1b"
       "a",
       ext(key::AltA)},
      {"Alt-L", "\x1bl", ext(key::AltA + 8)},
      {"Alt-Z", "\x1bz", ext(key::AltZ)},
      {"Alt-M", "\x1bm", ext(key::AltZ + 6)},
      {"Alt-Shift-A",
       "\x1b"
       "A",
       ext(key::AltA)},
      {"Alt-1",
       "\x1b"
       "1",
       ext(key::Alt1)},
      {"Alt-9",
       "\x1b"
       "9",
       ext(key::Alt1 + 8)},
      {"Alt-0",
       "\x1b"
       "0",
       ext(key::Alt1 + 9)},
      {"Alt-minus", "\x1b-", ext(key::AltMinus)},
      {"Alt-equals", "\x1b=", ext(key::AltEquals)},
  });
  // Every letter has its own code.
  std::vector<std::string> seen;
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::vector<std::string> got = decode(std::string("\x1b") + c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0], "unrecognised") << c;
    seen.push_back(got[0]);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(KeyDecoder, EscBeforeAControlCodeIsAltWithItsKey) {
  // Ctrl+Alt+letter in xterm, rxvt-unicode and st: the PC gives Alt with the letter, as for kitty's
  // CSI 116;7u. The control codes that are keys of their own stay those keys with Alt, which have no code.
  expect_keys({
      {"Ctrl+Alt+T", "\x1b\x14", ext(key::AltQ + 4)},
      {"Ctrl+Alt+T, kitty", "\x1b[116;7u", ext(key::AltQ + 4)},
      {"Ctrl+Alt+A", "\x1b\x01", ext(key::AltA)},
      {"Ctrl+Alt+C", "\x1b\x03", ext(key::AltZ + 2)},
      {"Ctrl+Alt+J", "\x1b\n", ext(key::AltA + 6)},
      {"Ctrl+Alt+Z", "\x1b\x1a", ext(key::AltZ)},
      {"Ctrl+Alt+2", std::string("\x1b\0", 2), ext(key::Alt1 + 1)},
      {"Ctrl+Alt+6", "\x1b\x1e", ext(key::Alt1 + 5)},
      {"Ctrl+Alt+minus", "\x1b\x1f", ext(key::AltMinus)},
      {"Ctrl+Alt+backslash", "\x1b\x1c", kUnrecognised},
      {"Alt-Backspace as Esc Ctrl-H", "\x1b\b", kUnrecognised},
      {"Alt-Tab", "\x1b\t", kUnrecognised},
      {"Alt-Enter", "\x1b\r", kUnrecognised},
  });
}

TEST(KeyDecoder, Csi29IsShiftF6OrTheMenuKeyByItsForm) {
  // rxvt and the Linux console send CSI 29 ~ for Shift-F6 (with rxvt's modifier finals); xterm's
  // family sends it, with modifier parameters too, for the Menu key, and Shift-F6 as CSI 17;2~. The
  // plain form is the Menu key where the terminal's key list says it is of xterm's family.
  expect_keys({
      {"rxvt/Linux Shift-F6", "\x1b[29~", ext(key::ShiftF1 + 5)},
      {"rxvt Ctrl-Shift-F6", "\x1b[29^", ext(key::CtrlF1 + 5)},
      {"rxvt Alt-Shift-F6", "\x1b\x1b[29~", ext(key::AltF1 + 5)},
      {"xterm Shift-F6", "\x1b[17;2~", ext(key::ShiftF1 + 5)},
      {"xterm Shift-Menu", "\x1b[29;2~", kUnrecognised},
      {"xterm Ctrl-Menu", "\x1b[29;5~", kUnrecognised},
  });
}

TEST(KeyDecoder, CursorKeysWithTheModifierFirst) {
  // xterm with modifyCursorKeys=0, and nsterm's entry: CSI m <final>, m the modifier parameter.
  expect_keys({
      {"Shift-Left", "\x1b[2D", ext(key::Left)},
      {"Ctrl-Left", "\x1b[5D", ext(key::CtrlLeft)},
      {"Ctrl-Right", "\x1b[5C", ext(key::CtrlRight)},
      {"Ctrl-Home", "\x1b[5H", ext(key::CtrlHome)},
      {"Ctrl-End", "\x1b[5F", ext(key::CtrlEnd)},
      {"Ctrl-Up has no code", "\x1b[5A", kUnrecognised},
      {"Shift-F1", "\x1b[2P", ext(key::ShiftF1)},
      {"a parameter of 1 is no modifier", "\x1b[1D", ext(key::Left)},
      // The other finals are not keys in this form.
      {"Shift-Tab with a number", "\x1b[2Z", kUnrecognised},
      {"rxvt's Shift-Up with a number", "\x1b[2a", kUnrecognised},
  });
}

TEST(KeyDecoder, KittysAlternateKeysGiveCtrlAndAltByThePlaceOfTheKey) {
  // With the alternate keys reported (CSI > 5 u), kitty adds the shifted key and the key of the base
  // layout in that place: Ctrl and Alt go by the place, typed text by the character.
  expect_keys({
      {"Ctrl-C on a Russian layout", "\x1b[1089::99;5u", chr(3)},
      {"Ctrl-C on a Russian layout, press event", "\x1b[1089::99;5:1u", chr(3)},
      {"Ctrl-Shift-C on a Russian layout", "\x1b[1089:1057:99;6u", chr(3)},
      {"Alt-A on a Russian layout", "\x1b[1092::97;3u", ext(key::AltA)},
      {"Ctrl+Alt+T on a Russian layout", "\x1b[1077::116;7u", ext(key::AltQ + 4)},
      {"Ctrl-Z on a German layout", "\x1b[121::122;5u", chr(26)},
      {"Ctrl-C on a US layout", "\x1b[99;5u", chr(3)},
      {"Ctrl-Shift-C on a US layout", "\x1b[99:67;6u", chr(3)},
      {"Shift-a types A", "\x1b[97:65;2u", chr('A')},
      {"Shift-e acute types E acute", "\x1b[233:201;2u", chr(144)},
      {"Shift on a Russian key types its own capital", "\x1b[1089:1057:99;2u", kUnrecognised},
      {"a Russian key alone is not the Latin letter", "\x1b[1089::99u", kUnrecognised},
  });
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_EQ(drain(decoder), std::vector<std::string>{});
  EXPECT_TRUE(decoder.has_partial());
  decoder.timeout();
  EXPECT_EQ(drain(decoder), texts({chr(27)}));
  EXPECT_FALSE(decoder.has_partial());

  // Within the timeout, Esc and the next key are Alt with that key.
  decoder.feed("\x1b");
  decoder.feed("a");
  EXPECT_EQ(drain(decoder), texts({ext(key::AltA)}));
}

// Byte strings with what they decode to when the Esc timeout follows them.
struct Decoding {
  const char* name;
  std::string bytes;
  std::vector<Event> events;
};

void expect_decodings(const std::vector<Decoding>& cases) {
  for (const Decoding& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), texts(c.events));
  }
}

TEST(KeyDecoder, IncompleteSequencesAtTheTimeoutAreTakenAsTyped) {
  expect_decodings({
      {"Alt-Esc", "\x1b\x1b", {kUnrecognised}},
      {"Alt-[", "\x1b[", {kUnrecognised}},
      {"Alt-O", "\x1bO", {ext(key::AltQ + 8)}},
      {"Alt-P, not a reply", "\x1bP", {ext(key::AltQ + 9)}},
      {"CSI cut short", "\x1b[1;5", {kUnrecognised, chr('1'), chr(';'), chr('5')}},
      {"DCS cut short", "\x1bP1$r", {ext(key::AltQ + 9), chr('1'), chr('$'), chr('r')}},
  });
}

TEST(KeyDecoder, GarbageIsDiscardedWithoutEatingTheNextKey) {
  // A sequence that a control byte or another Esc cuts short was typed: Alt-[ and the characters.
  expect_decodings({
      {"CSI cut by Enter", "\x1b[12\r", {kUnrecognised, chr('1'), chr('2'), chr(13)}},
      {"CSI cut by Esc", "\x1b[1;\x1b[A", {kUnrecognised, chr('1'), chr(';'), ext(key::Up)}},
      {"SS3 cut by Esc", "\x1bO5\x1bOP", {ext(key::AltQ + 8), chr('5'), ext(key::F1)}},
      {"SS3 with three numbers",
       "\x1bO1;5;5A",
       {ext(key::AltQ + 8), chr('1'), chr(';'), chr('5'), chr(';'), chr('5'), chr('A')}},
      {"SS3 with a long number", "\x1bO123A", {ext(key::AltQ + 8), chr('1'), chr('2'), chr('3'), chr('A')}},
      // Alt-P followed quickly by typing is not a control string.
      {"Alt-P and typing", "\x1bPab\r", {ext(key::AltQ + 9), chr('a'), chr('b'), chr(13)}},
  });

  // A runaway sequence is not waited for without end.
  KeyDecoder decoder;
  decoder.feed("\x1b[" + std::string(300, '1'));
  EXPECT_FALSE(decoder.has_partial());
  decoder.feed("A");
  const std::vector<std::string> events = drain(decoder);
  ASSERT_EQ(events.size(), 302u);
  EXPECT_EQ(events.front(), "unrecognised");
  EXPECT_EQ(events.back(), text(chr('A')));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeAsInOne) {
  const std::string input =
      "a\x1b[1;5D\x1bOP\x1bP1$r2 q\x1b\\\xc3\xa9\x1b[?62;22c\x1b[[A\x1b\x1b[11~\x1b"
      "b\x1b[2$\x1b]11;rgb:0/0/0\x07z";
  const std::vector<std::string> whole = decode(input);
  ASSERT_EQ(whole, texts({chr('a'), ext(key::CtrlLeft), ext(key::F1), CursorStyleReply{2, true}, chr(130),
                          DeviceAttributesReply{}, ext(key::F1), ext(key::AltF1), ext(key::AltZ + 4), ext(key::Ins),
                          chr('z')}));
  for (std::size_t split = 1; split < input.size(); ++split) {
    SCOPED_TRACE(split);
    KeyDecoder decoder;
    decoder.feed(input.substr(0, split));
    decoder.feed(input.substr(split));
    EXPECT_FALSE(decoder.has_partial());
    EXPECT_EQ(drain(decoder), whole);
  }
  KeyDecoder byte_by_byte;
  for (const char c : input) byte_by_byte.feed(std::string(1, c));
  EXPECT_EQ(drain(byte_by_byte), whole);
}

TEST(KeyDecoder, QueryRepliesAreRecognised) {
  expect_decodings({
      {"cursor style 2", "\x1bP1$r2 q\x1b\\", {CursorStyleReply{2, true}}},
      {"cursor style 0", "\x1bP1$r0 q\x1b\\", {CursorStyleReply{0, true}}},
      {"cursor style refused", "\x1bP0$r\x1b\\", {CursorStyleReply{0, false}}},
      // Some terminals swap the meaning of the first digit; the setting text decides.
      {"cursor style, first digit swapped", "\x1bP0$r4 q\x1b\\", {CursorStyleReply{4, true}}},
      {"device attributes", "\x1b[?62;22c", {DeviceAttributesReply{}}},
      {"device attributes, VT100", "\x1b[?1;2c", {DeviceAttributesReply{}}},
      {"keyboard protocol off", "\x1b[?0u", {KeyboardProtocolReply{0}}},
      {"keyboard protocol on", "\x1b[?1u", {KeyboardProtocolReply{1}}},
      {"Meta mode reset", "\x1b[?1036;2$y", {ModeReport{1036, 2}}},
      {"Meta mode set", "\x1b[?1036;1$y", {ModeReport{1036, 1}}},
      {"mode not recognised", "\x1b[?1036;0$y", {ModeReport{1036, 0}}},
      {"cursor colour, ST", "\x1b]12;rgb:0000/0000/0000\x1b\\", {CursorColourReport{"rgb:0000/0000/0000"}}},
      {"cursor colour, BEL", "\x1b]12;rgb:cccc/cccc/cccc\x07", {CursorColourReport{"rgb:cccc/cccc/cccc"}}},
      {"cursor colour by name", "\x1b]12;light grey\x07", {CursorColourReport{"light grey"}}},
      {"two replies back to back",
       "\x1b[?1036;2$y\x1b]12;#ff0000\x07\x1b[?6c",
       {ModeReport{1036, 2}, CursorColourReport{"#ff0000"}, DeviceAttributesReply{}}},
  });
}

TEST(KeyDecoder, OtherRepliesAndReportsAreSwallowed) {
  const std::vector<std::pair<const char*, std::string>> reports = {
      {"secondary device attributes", "\x1b[>41;354;0c"},
      {"OSC colour, BEL", "\x1b]11;rgb:0000/0000/0000\x07"},
      {"OSC colour, ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
      {"DCS other setting", "\x1bP1$r0m\x1b\\"},
      {"XTGETTCAP", "\x1bP1+r544e\x1b\\"},
      {"APC", "\x1b_Gi=1;OK\x1b\\"},
      {"cursor position", "\x1b[12;40R"},
      {"cursor position, row 1", "\x1b[1;40R"},
      {"cursor position, home", "\x1b[1;1R"},
      {"focus in", "\x1b[I"},
      {"focus out", "\x1b[O"},
      {"SGR mouse", "\x1b[<0;10;5M"},
      {"ANSI mode report", "\x1b[4;2$y"},
      {"mode report without a value", "\x1b[?1036$y"},
      {"mode report with an intermediate too many", "\x1b[?1036;2 $y"},
      {"cursor colour query echoed", "\x1b]12;?\x07"},
      {"cursor colour, empty", "\x1b]12;\x07"},
      {"cursor colour with a byte above ASCII", "\x1b]12;rgb:00\xc3\xa9/0/0\x07"},
      {"cursor colour, too long", "\x1b]12;" + std::string(65, 'a') + "\x07"},
  };
  for (const auto& [name, bytes] : reports) {
    SCOPED_TRACE(name);
    KeyDecoder decoder;
    decoder.feed(bytes + "x");
    EXPECT_EQ(drain(decoder), texts({chr('x')}));
  }
}

TEST(KeyDecoder, Utf8InputBecomesThePcCharacterSet) {
  expect_decodings({
      {"letters and box glyphs", "\xc3\xa9\xc3\xbc\xe2\x96\x91\xe2\x8c\x82", {chr(130), chr(129), chr(176), chr(127)}},
      // The glyphs of control codes are dropped rather than acting as keys: a pasted note is not Enter.
      {"control glyphs",
       "\xe2\x98\xba\xe2\x99\xaa"
       "a",
       {chr('a')}},
      {"the euro sign is not in the set",
       "\xe2\x82\xac"
       "a",
       {chr('a')}},
      {"nor is a four-byte character",
       "\xf0\x9d\x84\x9e"
       "a",
       {chr('a')}},
      {"Alt with a non-ASCII letter", "\x1b\xc3\xa9", {kUnrecognised}},
      {"Alt-euro",
       "\x1b\xe2\x82\xac"
       "a",
       {kUnrecognised, chr('a')}},
      {"Alt with a malformed character",
       "\x1b\xc3"
       "a",
       {kUnrecognised, chr('a')}},
  });
  // Malformed bytes are dropped; the byte that shows the fault starts afresh.
  const std::vector<std::pair<const char*, std::string>> malformed = {
      {"lead without continuation",
       "\xc3"
       "a"},
      {"three-byte lead cut short",
       "\xe2\x96"
       "a"},
      {"lone continuation",
       "\x80"
       "a"},
      {"overlong",
       "\xc0\xaf"
       "a"},
      {"overlong three-byte",
       "\xe0\x80\xaf"
       "a"},
      {"surrogate",
       "\xed\xa0\x80"
       "a"},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80"
       "a"},
      {"invalid lead",
       "\xff"
       "a"},
      {"lead then Esc sequence", "\xc3\x1b[A"},
  };
  for (const auto& [name, bytes] : malformed) {
    SCOPED_TRACE(name);
    const std::vector<std::string> got = decode(bytes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == text(chr('a')) || got[0] == text(ext(key::Up))) << got[0];
  }
}

TEST(KeyDecoder, Utf8CharacterSplitAcrossReads) {
  KeyDecoder decoder;
  decoder.feed("\xe2\x96");
  EXPECT_TRUE(decoder.has_partial());
  EXPECT_EQ(drain(decoder), std::vector<std::string>{});
  decoder.feed("\x91");
  EXPECT_EQ(drain(decoder), texts({chr(176)}));
  // Cut off by the timeout, the start is dropped.
  decoder.feed("\xe2");
  decoder.timeout();
  EXPECT_FALSE(decoder.has_partial());
  EXPECT_EQ(drain(decoder), std::vector<std::string>{});
}

TEST(KeyDecoder, AddedSequencesComeBeforeTheBuiltInTables) {
  KeyDecoder decoder;
  decoder.add_sequence("\x1b[15~", named_key(KeyName::F1));
  decoder.add_sequence("\x1b[99~", named_key(KeyName::F2));
  decoder.add_sequence("\x1b\t", named_key(KeyName::Tab, modifier::Shift));
  decoder.feed("\x1b[15~\x1b[9");
  EXPECT_TRUE(decoder.has_partial());
  decoder.feed("9~\x1b\t\x1b\x1b[99~\x1b[15;2~");
  EXPECT_EQ(drain(decoder),
            texts({ext(key::F1), ext(key::F1 + 1), ext(key::ShiftTab), ext(key::AltF1 + 1), ext(key::ShiftF1 + 4)}));

  // A longer added sequence is waited for where the built-in tables would already have a key.
  decoder.add_sequence("\x1b-5", named_key(KeyName::F5));
  decoder.feed("\x1b-");
  EXPECT_TRUE(decoder.has_partial());
  decoder.feed("5");
  EXPECT_EQ(drain(decoder), texts({ext(key::F1 + 4)}));
  decoder.feed("\x1b-");
  decoder.timeout();
  EXPECT_EQ(drain(decoder), texts({ext(key::AltMinus)}));
}

}  // namespace
}  // namespace newexp
