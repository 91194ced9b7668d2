/*
 * Runs Console and Renderer against a VtEmulator and compares what the emulator shows with the
 * Screen model, cell by cell. EmulatedTerminal is the Display between them: a present renders to
 * bytes, feeds those to the emulator and adds their number to a total, so a test can check both
 * the picture and its cost. One parameterised test applies thousands of pseudo-random operations
 * at several sizes; the others pin down byte counts for common cases or examine the renderer's
 * output as a string.
 */
#include "platform/renderer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "console/console.hpp"
#include "platform/cp437.hpp"
#include "vt_emulator.hpp"

namespace newexp {
namespace {

using testing::VtEmulator;

// A display that renders into an emulated terminal and counts the bytes.
class EmulatedTerminal final : public Display {
 public:
  // A test with another size must give the same cols and rows to its Console, because the emulator
  // clamps and wraps at its own edges.
  explicit EmulatedTerminal(TerminalCaps caps = TerminalCaps::ansi(), int cols = 80, int rows = 25)
      : renderer(std::move(caps)), vt(cols, rows) {}
  void present(const Screen& screen, ScreenChanges changes) override {
    // Cleared so that `last` holds this present alone, while `bytes` keeps growing; cost checks
    // therefore take a difference of `bytes`.
    last.clear();
    renderer.render(screen, changes, last);
    vt.feed(last);
    bytes += last.size();
  }
  Renderer renderer;
  VtEmulator vt;
  std::string last;
  std::size_t bytes = 0;
};

// The emulated terminal shows exactly the model: every glyph, and the cursor when it is on.
void expect_terminal_shows(const EmulatedTerminal& term, const Screen& screen, const std::string& step) {
  // Checked first, since a sequence the emulator did not understand would make any later mismatch
  // misleading.
  ASSERT_TRUE(term.vt.unknown().empty()) << step << ": sent " << term.vt.unknown().front();
  for (int row = 1; row <= screen.height(); ++row) {
    for (int col = 1; col <= screen.width(); ++col) {
      // The model holds code page 437 bytes and the emulator decoded code points, so the byte is
      // converted before comparing.
      ASSERT_EQ(term.vt.at(row, col), cp437_code_point(screen.cell(row, col).ch))
          << step << ": row " << row << " col " << col;
    }
  }
  ASSERT_EQ(term.vt.cursor_visible(), screen.cursor.visible) << step;
  // Position and shape count only while the cursor shows; the renderer may leave a hidden cursor
  // anywhere.
  if (screen.cursor.visible) {
    ASSERT_EQ(term.vt.cursor_row(), screen.cursor.row) << step;
    ASSERT_EQ(term.vt.cursor_col(), screen.cursor.col) << step;
    // These are the DECSCUSR numbers: 3 is a blinking underline, 1 a blinking block.
    ASSERT_EQ(term.vt.cursor_style(), screen.cursor.shape == CursorShape::Underline ? 3 : 1) << step;
  }
}

struct ScreenSize {
  int cols, rows;
};

class RendererAtEachSize : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(RendererAtEachSize, RandomScreenOperationsAreShownExactly) {
  const int width = GetParam().cols;
  const int height = GetParam().rows;
  // The fixed seed makes a run repeatable with the same build, so the step number in a failure
  // message can be reached again.
  std::mt19937 random(20261222);
  EmulatedTerminal term(TerminalCaps::ansi(), width, height);
  Console console(ConsoleSetup{width, height, &term, nullptr, nullptr, nullptr});
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int step = 0; step < 4000; ++step) {
    std::string what;
    switch (pick(0, 9)) {
      case 0:
        // A clear happens for 1 in 21 of these picks, about 1 step in 210, so that the screen has
        // time to fill and scroll between clears.
        if (pick(0, 20) == 0) console.clear_screen(), what = "clear";
        break;
      case 1:
        // With the key labels on, the bottom row is left out of the range.
        console.locate(pick(1, console.screen().key_labels_on() ? height - 1 : height), pick(1, width));
        what = "locate";
        break;
      case 2: {
        // Up to 100 bytes of any value: longer than a row at either width, so wrapping is
        // exercised along with control codes.
        std::string text(static_cast<std::size_t>(pick(0, 100)), ' ');
        for (char& c : text) c = static_cast<char>(pick(0, 255));
        console.put_text(text);
        what = "put_text with controls";
        break;
      }
      case 3:
        console.print_text(std::string(static_cast<std::size_t>(pick(0, 90)), static_cast<char>(pick(33, 126))),
                           pick(0, 1) ? Ending::EndLine : Ending::ContinueLine);
        what = "print_text";
        break;
      case 4:
        for (int n = pick(1, 30); n > 0; --n) console.new_line();
        what = "line ends";
        break;
      case 5:
        // The range runs past both ends of an 80-column row, so out-of-range tabs are tried too.
        console.tab_to(pick(-2, 90));
        what = "tab";
        break;
      case 6:
        // This changes the Screen directly rather than through a Console output call, so the flush
        // has to present it before the comparison below.
        console.screen().set_key_labels(!console.screen().key_labels_on());
        console.flush();
        what = "key labels";
        break;
      case 7: {
        Screen& s = console.screen();
        s.cursor = {pick(0, 1) == 1, pick(0, 1) ? CursorShape::Underline : CursorShape::Block, pick(1, height),
                    pick(1, width)};
        console.flush();
        what = "cursor";
        break;
      }
      case 8: {
        // Break-style output: the whole screen scrolls.
        console.screen().scroll_all_up();
        console.flush();
        what = "scroll all";
        break;
      }
      default:
        console.print_number(static_cast<Double>(pick(0, 1000000)), Ending::EndLine);
        what = "number";
        break;
    }
    expect_terminal_shows(term, console.screen(), "step " + std::to_string(step) + " " + what);
    // A failed ASSERT returns from the helper alone. Without this check the loop would go on and
    // repeat the failure for the remaining steps.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The generated names look like "80x43"; GoogleTest does not accept spaces or punctuation such as
// '-' in them.
INSTANTIATE_TEST_SUITE_P(Sizes, RendererAtEachSize,
                         ::testing::Values(ScreenSize{80, 25}, ScreenSize{40, 25}, ScreenSize{80, 43},
                                           ScreenSize{80, 50}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.cols) + "x" + std::to_string(param_info.param.rows);
                         });

TEST(Renderer, ANewLineOnTheBottomRowCostsItsTextAndOneLineFeed) {
  EmulatedTerminal term;
  Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
  console.clear_screen();
  // Thirty lines on 25 rows leave the output position on the bottom row, so the line measured next
  // has to scroll.
  for (int i = 0; i < 30; ++i) console.print_text("row", Ending::EndLine);
  const std::size_t before = term.bytes;
  console.print_text("Level 12", Ending::EndLine);
  // Ten bytes: a carriage return, eight characters and a line feed. Redrawing the rows that moved
  // up, or addressing the cursor, would exceed this.
  EXPECT_EQ(term.bytes - before, std::string("\rLevel 12\n").size());
  expect_terminal_shows(term, console.screen(), "after scrolling");
}

TEST(Renderer, TypingAtTheEndOfALineCostsOneBytePerCharacter) {
  EmulatedTerminal term;
  Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
  console.clear_screen();
  console.locate(17, 1);
  console.put_text("Enter Class: ");
  Screen& s = console.screen();
  // The prompt is 13 characters long from column 1, so the cursor belongs in column 14.
  s.cursor = {true, CursorShape::Underline, 17, 14};
  console.flush();
  for (int col = 14; col < 20; ++col) {
    s.cursor.visible = false;  // hidden while the key is handled, shown again before the next wait
    const std::size_t before = term.bytes;
    console.screen_char('7', Controls::ShowGlyphs);
    s.cursor = {true, CursorShape::Underline, console.position().row, console.position().col};
    console.flush();
    // The single byte is the digit itself: hiding and showing the cursor again must cost nothing,
    // and the terminal moves it one column on by printing.
    EXPECT_EQ(term.bytes - before, 1u);
  }
  expect_terminal_shows(term, s, "typing");
}

TEST(Renderer, NothingChangedSendsNothing) {
  EmulatedTerminal term;
  Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
  console.clear_screen();
  console.locate(23, 1);
  console.print_text("Press any key to continue", Ending::EndLine);
  const std::size_t before = term.bytes;
  console.locate(23, 1);
  console.print_text("Press any key to continue", Ending::EndLine);
  // Equal totals also rule out cursor movement, not just repeated text.
  EXPECT_EQ(term.bytes, before);
}

TEST(Renderer, GlyphsOutsideAsciiGoOutAsUtf8OrAPlaceholder) {
  Screen screen(80, 25);
  // In code page 437, 0x03 is the heart U+2665 and 0xDB the full block U+2588. They sit in
  // neighbouring cells so that one search finds both in a row.
  screen.put(1, 1, 0x03);
  screen.put(1, 2, 0xDB);
  Renderer utf8(TerminalCaps::ansi());
  std::string out;
  utf8.render(screen, {}, out);
  EXPECT_NE(out.find("\u2665\u2588"), std::string::npos);

  TerminalCaps ascii = TerminalCaps::ansi();
  ascii.utf8 = false;
  Renderer plain(ascii);
  out.clear();
  plain.render(screen, {}, out);
  EXPECT_NE(out.find("??"), std::string::npos);
  // Apart from ESC, CR and LF no control byte may go out, so a raw 0x03 would fail. The cast keeps
  // bytes above 127 from counting as negative where char is signed.
  for (char c : out) EXPECT_TRUE(c == '\x1b' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 32);
}

TEST(Renderer, FinishPutsTheTerminalBack) {
  Renderer renderer(TerminalCaps::ansi());
  Screen screen(80, 25);
  screen.cursor = {true, CursorShape::Block, 3, 4};
  std::string out;
  renderer.render(screen, {}, out);
  const std::string finish = renderer.finish(5, 1, 2);
  // This resets the scroll region to the whole screen; the next check looks for the reset of the
  // text attributes.
  EXPECT_NE(finish.find("\x1b[r"), std::string::npos);
  EXPECT_NE(finish.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(finish.find("\x1b[2 q"), std::string::npos);  // the style the terminal reported at start
  // Showing the cursor is a six-byte sequence and must come last, after the other resets.
  EXPECT_EQ(finish.substr(finish.size() - 6), "\x1b[?25h");
}

}  // namespace
}  // namespace newexp
