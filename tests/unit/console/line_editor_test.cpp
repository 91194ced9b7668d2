/*
 * These tests drive the line editor with scripted keys on an 80 by 25 fake console and check the
 * returned text, the screen rows, the cursor and the bell count. A script is a list of key
 * presses. Most tests hand it to a run object, which writes a prompt, lets the editor consume the
 * keys and keeps display, console and text for the checks afterwards. A run ends either with an
 * Enter that the run object adds itself, or by running out of keys, which shows the state while
 * the editor still waits for input.
 */
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::FakeDisplay;
using testing::FakeKeys;
using testing::row_text;

// Shorthands for the keys of an editing script.
const KeyPress kHome = KeyPress::extended(key::Home);
const KeyPress kEnd = KeyPress::extended(key::End);
const KeyPress kIns = KeyPress::extended(key::Ins);
const KeyPress kDel = KeyPress::extended(key::Del);
const KeyPress kLeft = KeyPress::extended(key::Left);
const KeyPress kRight = KeyPress::extended(key::Right);
const KeyPress kWordLeft = KeyPress::extended(key::CtrlLeft);
const KeyPress kWordRight = KeyPress::extended(key::CtrlRight);
const KeyPress kBackspace = KeyPress::character(8);
const KeyPress kTab = KeyPress::character(9);
const KeyPress kEsc = KeyPress::character(27);
const KeyPress kCtrlE = KeyPress::character(5);
const KeyPress kEnter = KeyPress::character(13);

// The cast to an unsigned byte keeps characters above 127 from turning negative where char is
// signed.
std::vector<KeyPress> typed(std::string_view text) {
  std::vector<KeyPress> keys;
  for (char c : text) keys.push_back(KeyPress::character(static_cast<std::uint8_t>(c)));
  return keys;
}

// Both methods append and return the same object, so a script can be chained in one expression.
// The result refers to a temporary, so it has to be copied within that expression, as the case
// tables and the run constructor do.
struct Script {
  std::vector<KeyPress> keys;
  Script& type(std::string_view text) {
    for (const KeyPress& k : typed(text)) keys.push_back(k);
    return *this;
  }
  Script& press(KeyPress k) {
    keys.push_back(k);
    return *this;
  }
};

// How an editor run ends: Enter after the keys, or waiting for a key that never comes.
enum class Finish { Enter, Waiting };

// An editor on a keyboard console, the prompt already written at row `row`.
struct EditorRun {
  EditorRun(const std::vector<KeyPress>& keys, std::string_view prompt = "Enter Class: ", int row = 17,
            Finish finish = Finish::Enter)
      : keys_(keys) {
    // The prompt has to be on the screen before the editor runs, because the entry starts where
    // the prompt leaves the cursor.
    console.locate(row, 1);
    console.put_text(prompt);
    LineEditor editor(console);
    if (finish == Finish::Enter) {
      // Scripts passed with Finish::Enter must not contain their own final Enter; it is appended
      // here.
      keys_.press(kEnter);
      text = editor.run();
      return;
    }
    // Running out of keys is the expected end here. The exception leaves `text` empty, so only the
    // screen and the cursor are worth checking after such a run.
    try {
      editor.run();
      ADD_FAILURE() << "the entry ended without Enter";
    } catch (const testing::OutOfKeys&) {
    }
  }
  FakeDisplay display;
  FakeKeys keys_;
  // The console is given pointers to the display and the keys, so it is declared after both:
  // members are built in this order and destroyed in reverse. All of them exist before the
  // constructor body runs.
  Console console{ConsoleSetup{80, 25, &display, nullptr, &keys_, nullptr}};
  Text text;
};

TEST(LineEditor, EditingScripts) {
  struct Case {
    const char* name;
    Script script;
    std::string text;
  };
  const std::string a255(255, 'a');
  // Expected texts follow from tracing the cursor index. With "123", two Lefts move from 3 to 1
  // and Backspace removes the "1", leaving "23" at index 0; a further Backspace there removes the
  // "2" instead. A Tab at index 8 fills up to 16, hence eight blanks.
  const Case cases[] = {
      {"overwrite at Home", Script().type("5").press(kHome).type("2"), "2"},
      {"insert at Home", Script().type("5").press(kHome).press(kIns).type("2"), "25"},
      {"Home ends insert mode", Script().type("5").press(kIns).press(kHome).type("2"), "2"},
      {"backspace in the middle", Script().type("123").press(kLeft).press(kLeft).press(kBackspace), "23"},
      {"backspace at index 0 deletes under the cursor",
       Script().type("123").press(kLeft).press(kLeft).press(kBackspace).press(kHome).press(kBackspace), "3"},
      {"backspace in an empty text", Script().press(kBackspace).press(kBackspace).type("x"), "x"},
      {"right at the end enters a blank", Script().type("ab").press(kRight).type("c"), "ab c"},
      {"right ends insert mode", Script().type("abc").press(kHome).press(kIns).type("x").press(kRight).type("y"),
       "xayc"},
      {"tab to the next multiple of eight", Script().type("1").press(kTab), "1       "},
      {"tab at index eight", Script().type("12345678").press(kTab), "12345678        "},
      {"tab inserts in insert mode", Script().type("ab").press(kHome).press(kIns).press(kTab), "        ab"},
      {"del", Script().type("abc").press(kHome).press(kDel).press(kEnd).press(kDel), "bc"},
      {"esc erases everything", Script().type("hello").press(kEsc).type("x"), "x"},
      {"ctrl-u erases everything", Script().type("hello").press(KeyPress::character(21)), ""},
      {"ctrl-e erases to the end", Script().type("hello").press(kLeft).press(kLeft).press(kCtrlE), "hel"},
      {"ctrl-end erases to the end", Script().type("hello").press(kHome).press(KeyPress::extended(key::CtrlEnd)), ""},
      {"control keys with editing names",
       Script().type("ab").press(KeyPress::character(11)).type("x").press(KeyPress::character(14)).type("y"), "xby"},
      {"control characters are stored", Script().type("\x01\x1a"), "\x01\x1a"},
      {"bell keys change nothing",
       Script()
           .type("ab")
           .press(KeyPress::extended(key::Up))
           .press(KeyPress::extended(key::PgUp))
           .press(KeyPress::extended(key::AltA))
           .press(KeyPress::character(7))
           .type("c"),
       "abc"},
      {"ignored keys",
       Script()
           .type("ab")
           .press(KeyPress::extended(key::F1))
           .press(KeyPress::unrecognised())
           .press(KeyPress::character(10))
           .press(KeyPress::character(253))
           .type("c"),
       "abc"},
      {"ctrl-r toggles insert", Script().type("ab").press(kHome).press(KeyPress::character(18)).type("x"), "xab"},
      // F1 places the typed-ahead group; the next character is then one too many.
      {"the 255-byte limit", Script().type(a255).press(KeyPress::extended(key::F1)).type("b"), a255},
      {"right at the limit", Script().type(a255).press(kRight), a255},
  };
  for (const Case& c : cases) {
    EditorRun run(c.script.keys);
    EXPECT_EQ(run.text, c.text) << c.name;
  }
}

TEST(LineEditor, WordMovesStopOnTheFirstCharacterOfAWord) {
  struct Case {
    std::size_t start;  // cursor index before the move
    KeyPress move;
    std::size_t after;
  };
  // The words start at indexes 0, 4 and 8, and the text ends at 10. A comma and blanks separate
  // words, so a move right from 0 lands on 4, and one from 8, with no word left, goes to the end.
  const std::string line = "ab, cd  ef";
  const Case cases[] = {
      {10, kWordLeft, 8}, {8, kWordLeft, 4},  {5, kWordLeft, 4},  {4, kWordLeft, 0},   {0, kWordLeft, 0},
      {0, kWordRight, 4}, {2, kWordRight, 4}, {4, kWordRight, 8}, {8, kWordRight, 10}, {10, kWordRight, 10},
  };
  for (const Case& c : cases) {
    Script script;
    script.type(line).press(kHome);
    // Starting from Home, each Right advances one index. The largest start is 10, the length of
    // the line, so no press happens at the end, where Right would enter a blank.
    for (std::size_t i = 0; i < c.start; ++i) script.press(kRight);
    script.press(c.move).type("#");  // overwrite marks where the cursor went
    EditorRun run(script.keys);
    std::string expected = line;
    // At the end there is no character to overwrite, so the marker is appended.
    if (c.after < expected.size()) {
      expected[c.after] = '#';
    } else {
      expected += '#';
    }
    EXPECT_EQ(run.text, expected) << "from " << c.start;
  }
}

TEST(LineEditor, BellsForRefusedKeys) {
  EditorRun run(Script()
                    .type(std::string(255, 'x'))
                    .press(KeyPress::extended(key::F1))
                    .type("y")
                    .press(kRight)
                    .press(KeyPress::extended(key::Down))
                    .keys);
  // One bell each for the "y" beyond 255 characters, Right at the limit, and Down. F1 adds none,
  // which the second run confirms.
  EXPECT_EQ(run.display.bells, 3);
  EditorRun quiet(Script().type("a").press(KeyPress::extended(key::F1)).keys);
  EXPECT_EQ(quiet.display.bells, 0);
}

TEST(LineEditor, AGroupThatDoesNotFitIsRefusedWhole) {
  // 250 characters typed and placed, then 10 typed ahead in one group.
  FakeDisplay display;
  FakeKeys keys;
  Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
  keys.type(std::string(250, 'a'));
  LineEditor editor(console);
  keys.press(KeyPress::extended(key::F1));  // a non-character key places what is pending
  keys.type("0123456789");
  keys.press(kEnter);
  // Five of the ten digits would still fit below 255, yet none is stored, and the whole group
  // costs a single bell.
  EXPECT_EQ(editor.run(), std::string(250, 'a'));
  EXPECT_EQ(display.bells, 1);
}

TEST(LineEditor, EchoWrapsAtTheEdgeAndLeftGoesBackOverIt) {
  // The prompt leaves the text starting in column 14; 70 characters end in column 83.
  EditorRun run(Script()
                    .type(std::string(67, 'a'))
                    .type("bcd")
                    .press(kLeft)
                    .press(kLeft)
                    .press(kLeft)
                    .press(kLeft)
                    .type("X")
                    .keys);
  const Screen& s = run.console.screen();
  // Columns 14 to 80 take the 67 letters, so "bcd" wraps to the next row. Four Lefts go from index
  // 70 to 66, back across the edge to the last "a" in column 80, which "X" replaces.
  EXPECT_EQ(row_text(s, 17), "Enter Class: " + std::string(66, 'a') + "X");
  EXPECT_EQ(row_text(s, 18), "bcd");
  EXPECT_EQ(run.text, std::string(66, 'a') + "Xbcd");
}

TEST(LineEditor, TheCursorFollowsTheEditAndItsShapeTheMode) {
  // Without an Enter the cursor stays where the editor waits: 13 prompt characters and two digits
  // put it in column 16. No Ins was pressed, so the shape is that of overwrite mode.
  EditorRun run(typed("12"), "Enter Class: ", 17, Finish::Waiting);
  const Cursor& cursor = run.display.last_cursor;
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::Underline);
  EXPECT_EQ(cursor.row, 17);
  EXPECT_EQ(cursor.col, 16);
}

TEST(LineEditor, AnEntryEndingInTheLastColumnLeavesABlankRow) {
  {
    // 67 characters after a 13-character prompt end in column 80; the cursor sits on the next row.
    EditorRun run(typed(std::string(67, 'a')));
    run.console.new_line();
    EXPECT_EQ(run.console.position(), (Position{19, 1}));
  }
  {
    // One character fewer ends in column 79, so the cursor is still on row 17 and the line end
    // reaches row 18 without a blank row between.
    EditorRun run(typed(std::string(66, 'a')));
    run.console.new_line();
    EXPECT_EQ(run.console.position(), (Position{18, 1}));
  }
  {
    // Enter with the cursor moved back to an earlier row: the line end goes below that row.
    EditorRun run(Script().type(std::string(70, 'a')).press(kHome).keys);
    run.console.new_line();
    EXPECT_EQ(run.console.position(), (Position{18, 1}));
    // Three of the 70 characters wrapped to row 18, and the line end moves onto that row without
    // erasing them.
    EXPECT_EQ(row_text(run.console.screen(), 18), "aaa");
  }
}

TEST(LineEditor, APromptEndingInTheLastColumnStartsTheEntryOnTheNextRow) {
  // The 80-character prompt fills row 10 completely.
  EditorRun run(typed("5"), std::string(80, 'p'), 10);
  EXPECT_EQ(row_text(run.console.screen(), 11), "5");
}

TEST(LineEditor, TypingOnTheBottomRowScrollsWhenTheTextWraps) {
  EditorRun run(typed(std::string(70, 'z')), "Enter Class: ", 24);
  const Screen& s = run.console.screen();
  // The wrap after 67 characters scrolls the prompt's row up from 24 to 23, and the remaining
  // three go on row 24. Row 25 is not used for the entry.
  EXPECT_EQ(row_text(s, 23), "Enter Class: " + std::string(67, 'z'));
  EXPECT_EQ(row_text(s, 24), "zzz");
  EXPECT_EQ(row_text(s, 25), "");
}

TEST(LineEditor, CtrlTSwitchesTheKeyLabelRow) {
  EditorRun on(Script().type("1").press(KeyPress::character(20)).type("2").keys);
  EXPECT_TRUE(on.console.screen().key_labels_on());
  // Only the label numbers are compared, which stand eight columns apart. The switching key itself
  // does not enter the text, so the entry is still "12".
  EXPECT_EQ(row_text(on.console.screen(), 25).substr(0, 9), "1       2");
  EXPECT_EQ(on.text, "12");
  EditorRun off(Script().press(KeyPress::character(20)).press(KeyPress::character(20)).keys);
  EXPECT_FALSE(off.console.screen().key_labels_on());
  EXPECT_EQ(row_text(off.console.screen(), 25), "");
}

TEST(LineEditor, EscLeavesTheCursorRightAfterThePrompt) {
  EditorRun run(Script().type("hello").press(kEsc).keys, "Enter Class: ", 17, Finish::Waiting);
  // The prompt ends in a blank, which row_text does not report; the cursor column below shows that
  // the blank still counts, 13 characters and then column 14.
  EXPECT_EQ(row_text(run.console.screen(), 17), "Enter Class:");
  EXPECT_EQ(run.display.last_cursor.col, 14);
}

}  // namespace
}  // namespace newexp
