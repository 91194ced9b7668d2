#include "vt/renderer.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>

#include "console/console.hpp"
#include "platform/posix/terminfo_caps.hpp"
#include "support/terminfo_fixture.hpp"
#include "support/vt_emulator.hpp"
#include "vt/cp437.hpp"
#include "vt/screen_window.hpp"

namespace newexp {
namespace {

using testing::Dialect;
using testing::VtEmulator;

// A display that renders into an emulated terminal and counts the bytes.
class EmulatedTerminal final : public Display {
 public:
  explicit EmulatedTerminal(TerminalCaps caps = TerminalCaps::ansi(), int cols = 80, int rows = 25,
                            Dialect kind = Dialect::Ansi)
      : renderer(std::move(caps)), vt(cols, rows, kind), dialect(kind) {
    renderer.set_terminal_size(rows, cols);
  }
  void present(const Screen& screen, ScreenChanges changes) override {
    last.clear();
    renderer.render(screen, changes, last);
    vt.feed(last);
    bytes += last.size();
    sent += last;
  }
  Renderer renderer;
  VtEmulator vt;
  Dialect dialect;
  std::string last;
  std::string sent;  // everything, for tests to look at and clear
  std::size_t bytes = 0;
};

// The emulated terminal shows exactly the model through its window: every glyph, and the cursor when
// it is on and in the window. A terminal that wraps at once never gets the last column of a row
// where that would scroll; a terminal that cannot hide its cursor is only checked while it is on, and
// one without cursor shapes keeps its own.
void expect_terminal_shows(const EmulatedTerminal& term, const Screen& screen, const std::string& step) {
  ASSERT_TRUE(term.vt.unknown().empty()) << step << ": sent " << term.vt.unknown().front();
  const int rows = std::min(term.vt.rows(), screen.height());
  const int top = window_top(screen, rows);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= screen.width(); ++col) {
      if (term.dialect == Dialect::AnsiImmediateWrap && col == screen.width() &&
          (row == rows || row == screen.height() - top)) {
        continue;
      }
      ASSERT_EQ(term.vt.at(row, col), cp437_code_point(screen.cell(row + top - 1, col).ch))
          << step << ": terminal row " << row << " col " << col;
    }
  }
  const bool shown = screen.cursor.visible && screen.cursor.row >= top && screen.cursor.row < top + rows;
  const TerminalCaps& caps = term.renderer.caps();
  if (!caps.cursor_hide.empty()) {
    ASSERT_EQ(term.vt.cursor_visible(), shown) << step;
  }
  if (shown) {
    ASSERT_EQ(term.vt.cursor_row(), screen.cursor.row - top + 1) << step;
    ASSERT_EQ(term.vt.cursor_col(), screen.cursor.col) << step;
    if (!caps.cursor_shape(CursorShape::Block).empty()) {
      const bool underline = screen.cursor.shape == CursorShape::Underline;
      // The Linux console's own shapes are counted from 100 by the emulator.
      ASSERT_EQ(term.vt.cursor_style(), caps.linux_console ? (underline ? 102 : 104) : (underline ? 3 : 1)) << step;
    }
  }
}

// Random console operations of every kind, each checked on the terminal.
void run_random_operations(EmulatedTerminal& term, int width, int height, int steps) {
  std::mt19937 random(20261222);
  Console console(ConsoleSetup{width, height, &term, nullptr, nullptr, nullptr});
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int step = 0; step < steps; ++step) {
    std::string what;
    switch (pick(0, 9)) {
      case 0:
        if (pick(0, 20) == 0) console.clear_screen(), what = "clear";
        break;
      case 1:
        console.locate(pick(1, console.screen().key_labels_on() ? height - 1 : height), pick(1, width));
        what = "locate";
        break;
      case 2: {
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
        console.tab_to(pick(-2, 90));
        what = "tab";
        break;
      case 6:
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
    if (::testing::Test::HasFatalFailure()) return;
  }
}

struct ScreenSize {
  int cols, rows;
};

class RendererAtEachSize : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(RendererAtEachSize, RandomScreenOperationsAreShownExactly) {
  EmulatedTerminal term(TerminalCaps::ansi(), GetParam().cols, GetParam().rows);
  run_random_operations(term, GetParam().cols, GetParam().rows, 4000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererAtEachSize,
                         ::testing::Values(ScreenSize{80, 25}, ScreenSize{40, 25}, ScreenSize{80, 43},
                                           ScreenSize{80, 50}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.cols) + "x" + std::to_string(param_info.param.rows);
                         });

// The 80x25 screen on terminals of other kinds and of 24 or 25 rows, drawn in their own sequences.
struct TerminalKind {
  const char* name;  // a terminfo entry, or "ansi" for the built-in set
  Dialect dialect;
  int rows;
  bool immediate_wrap = false;
  int cols = 80;
};

class RendererOnEachTerminal : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(RendererOnEachTerminal, RandomScreenOperationsAreShownExactly) {
  const TerminalKind& kind = GetParam();
  TerminalCaps caps = TerminalCaps::ansi();
  if (std::string(kind.name) != "ansi") {
    const std::optional<Terminfo> terminfo = testing::terminfo_entry(kind.name);
    if (!terminfo) GTEST_SKIP() << "no terminfo entry " << kind.name;
    caps = read_terminal_caps(*terminfo, true);
  }
  if (kind.immediate_wrap) caps.pending_wrap = false;
  EmulatedTerminal term(caps, kind.cols, kind.rows, kind.dialect);
  run_random_operations(term, 80, 25, 3000);
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererOnEachTerminal,
                         ::testing::Values(TerminalKind{"ansi", Dialect::Ansi, 24},
                                           TerminalKind{"ansi", Dialect::AnsiImmediateWrap, 25, true},
                                           TerminalKind{"ansi", Dialect::AnsiImmediateWrap, 24, true},
                                           TerminalKind{"vt52", Dialect::Vt52, 24},
                                           TerminalKind{"vt52", Dialect::Vt52, 25},
                                           TerminalKind{"vt100", Dialect::Ansi, 24},
                                           TerminalKind{"screen", Dialect::Ansi, 25},
                                           TerminalKind{"linux", Dialect::Ansi, 24},
                                           // Automatic margins without xenl, wider than the screen:
                                           // the model's last column does not wrap there.
                                           TerminalKind{"ansi", Dialect::AnsiImmediateWrap, 25, true, 100},
                                           TerminalKind{"ansi", Dialect::AnsiImmediateWrap, 24, true, 132}),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name + (param_info.param.immediate_wrap ? "ImmediateWrap" : "") +
                                  std::to_string(param_info.param.rows) + "Rows" +
                                  (param_info.param.cols != 80 ? std::to_string(param_info.param.cols) + "Cols" : "");
                         });

TEST(Renderer, ANewLineOnTheBottomRowCostsItsTextAndOneLineFeed) {
  // Also through the 24-row window, where the whole terminal scrolls, and so on a VT52 as well.
  const std::optional<Terminfo> vt52 = testing::terminfo_entry("vt52");
  struct Case {
    const char* what;
    TerminalCaps caps;
    int rows;
    Dialect dialect;
  };
  std::vector<Case> cases = {{"80x25", TerminalCaps::ansi(), 25, Dialect::Ansi},
                             {"80x24", TerminalCaps::ansi(), 24, Dialect::Ansi}};
  if (vt52) cases.push_back({"vt52 80x24", read_terminal_caps(*vt52, true), 24, Dialect::Vt52});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedTerminal term(c.caps, 80, c.rows, c.dialect);
    Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
    console.clear_screen();
    for (int i = 0; i < 30; ++i) console.print_text("row", Ending::EndLine);
    const std::size_t before = term.bytes;
    console.print_text("Level 12", Ending::EndLine);
    EXPECT_EQ(term.bytes - before, std::string("\rLevel 12\n").size());
    expect_terminal_shows(term, console.screen(), "after scrolling");
  }
}

TEST(Renderer, TheWindowShowsRows2To25WhileRow25IsInUseAndMovesWithARedraw) {
  EmulatedTerminal term(TerminalCaps::ansi(), 80, 24);
  Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
  Screen& s = console.screen();
  console.clear_screen();
  console.locate(1, 1);
  console.print_text("top row", Ending::EndLine);
  console.locate(17, 1);
  console.print_text("Enter Class: ", Ending::ContinueLine);
  s.cursor = {true, CursorShape::Underline, 17, 14};
  console.flush();
  EXPECT_EQ(term.vt.at(1, 1), U't');
  EXPECT_EQ(term.vt.cursor_row(), 17);

  struct Step {
    const char* what;
    void (*change)(Console&);
    int shown_top;  // the model row on the terminal's first row afterwards
  };
  const Step steps[] = {
      {"key labels on", [](Console& c) { c.screen().set_key_labels(true); }, 2},
      {"typing with the labels on", [](Console& c) { c.screen_char('7', Controls::ShowGlyphs); }, 2},
      {"key labels off", [](Console& c) { c.screen().set_key_labels(false); }, 1},
      {"the cursor on row 25",
       [](Console& c) {
         c.locate(25, 1);
         c.screen().cursor = {true, CursorShape::Block, 25, 1};
       },
       2},
      {"the cursor back on row 17",
       [](Console& c) {
         c.screen().cursor = {true, CursorShape::Block, 17, 15};
       },
       1},
      {"text on row 25 under a hidden cursor",
       [](Console& c) {
         c.locate(25, 40);
         c.put_text("x");
         c.screen().cursor.visible = false;
       },
       2},
      {"the whole screen scrolls, row 25 blank again", [](Console& c) { c.screen().scroll_all_up(); }, 1},
  };
  int top = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    term.sent.clear();
    step.change(console);
    console.flush();
    EXPECT_EQ(window_top(s, 24), step.shown_top);
    // A move of the window draws the terminal anew: it is erased first.
    EXPECT_EQ(term.sent.find(TerminalCaps::ansi().erase_screen) != std::string::npos, step.shown_top != top);
    top = step.shown_top;
    expect_terminal_shows(term, s, step.what);
  }
}

// TERM=ansi has automatic margins but no xenl: on a terminal of 100 columns a glyph in column 80
// leaves the cursor in column 81, so the next row is addressed.
TEST(Renderer, AnEntryPastColumn80ContinuesOnTheNextRowOfATerminalWiderThanTheScreen) {
  const std::optional<Terminfo> terminfo = testing::terminfo_entry("ansi");
  if (!terminfo) GTEST_SKIP() << "no terminfo entry ansi";
  const TerminalCaps caps = read_terminal_caps(*terminfo, true);
  ASSERT_TRUE(caps.auto_margin && !caps.pending_wrap);
  EmulatedTerminal term(caps, 100, 25, Dialect::AnsiImmediateWrap);
  Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
  console.clear_screen();
  console.locate(17, 1);
  console.put_text("Enter Class: " + std::string(67, '7') + "89");
  console.flush();
  EXPECT_EQ(term.vt.at(17, 80), U'7');
  EXPECT_EQ(term.vt.at(17, 81), U' ');
  EXPECT_EQ(term.vt.at(18, 1), U'8');
  EXPECT_EQ(term.vt.at(18, 2), U'9');
  expect_terminal_shows(term, console.screen(), "past column 80");
}

// A terminal that shows the cursor styles its entry lacks gets them from then on: the cursor's shape
// at once, and the style reported at the end. The Linux console keeps its own.
TEST(Renderer, CursorStylesLearnedLaterAreSentFromThen) {
  TerminalCaps caps = TerminalCaps::ansi();
  caps.cursor_style_format.clear();
  Renderer renderer(caps);
  Screen screen(80, 25);
  screen.cursor = {true, CursorShape::Underline, 3, 4};
  std::string out;
  renderer.render(screen, {}, out);
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_EQ(renderer.finish(1, 1, 2).find(" q"), std::string::npos);
  renderer.enable_cursor_styles();
  out.clear();
  renderer.render(screen, {}, out);
  EXPECT_EQ(out, "\x1b[3 q");
  EXPECT_NE(renderer.finish(1, 1, 2).find("\x1b[2 q"), std::string::npos);

  TerminalCaps linux_console = TerminalCaps::ansi();
  linux_console.cursor_style_format.clear();
  linux_console.linux_console = true;
  Renderer console_renderer(linux_console);
  console_renderer.enable_cursor_styles();
  EXPECT_TRUE(console_renderer.caps().cursor_style_format.empty());
}

TEST(Renderer, AtTheEndTheCursorGoesToTheRowThatShowsIt) {
  Renderer renderer(TerminalCaps::ansi());
  renderer.set_terminal_size(24, 80);
  Screen screen(80, 25);
  screen.set_key_labels(true);
  std::string out;
  renderer.render(screen, {}, out);
  EXPECT_NE(renderer.finish(18, 1, -1).find("\x1b[17;1H"), std::string::npos);  // rows 2-25 shown
  EXPECT_NE(renderer.finish(25, 1, -1).find("\x1b[24;1H"), std::string::npos);
  EXPECT_NE(renderer.finish(1, 1, -1).find("\x1b[1;1H"), std::string::npos);  // above the window: its top
}

TEST(Renderer, TypingAtTheEndOfALineCostsOneBytePerCharacter) {
  EmulatedTerminal term;
  Console console(ConsoleSetup{80, 25, &term, nullptr, nullptr, nullptr});
  console.clear_screen();
  console.locate(17, 1);
  console.put_text("Enter Class: ");
  Screen& s = console.screen();
  s.cursor = {true, CursorShape::Underline, 17, 14};
  console.flush();
  for (int col = 14; col < 20; ++col) {
    s.cursor.visible = false;  // hidden while the key is handled, shown again before the next wait
    const std::size_t before = term.bytes;
    console.screen_char('7', Controls::ShowGlyphs);
    s.cursor = {true, CursorShape::Underline, console.position().row, console.position().col};
    console.flush();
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
  EXPECT_EQ(term.bytes, before);
}

TEST(Renderer, GlyphsOutsideAsciiGoOutAsUtf8OrAPlaceholder) {
  Screen screen(80, 25);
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
  for (char c : out) EXPECT_TRUE(c == '\x1b' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 32);
}

TEST(Renderer, FinishPutsTheTerminalBack) {
  Renderer renderer(TerminalCaps::ansi());
  Screen screen(80, 25);
  screen.cursor = {true, CursorShape::Block, 3, 4};
  std::string out;
  renderer.render(screen, {}, out);
  const std::string finish = renderer.finish(5, 1, 2);
  EXPECT_NE(finish.find("\x1b[r"), std::string::npos);
  EXPECT_NE(finish.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(finish.find("\x1b[2 q"), std::string::npos);  // the style the terminal reported at start
  EXPECT_EQ(finish.substr(finish.size() - 6), "\x1b[?25h");
}

}  // namespace
}  // namespace newexp
