// A terminal whose entry cannot move the cursor right (no cuf1, no cuf): the renderer steps over the
// cells between two changes by writing them again, where that is shorter than addressing the cursor.
#include <gtest/gtest.h>

#include <string>

#include "support/vt_emulator.hpp"
#include "vt/cp437.hpp"
#include "vt/renderer.hpp"

namespace newexp {
namespace {

using testing::VtEmulator;

TerminalCaps without_cursor_forward(bool utf8) {
  TerminalCaps caps = TerminalCaps::ansi();
  caps.forward_one.clear();
  caps.cuf_format.clear();
  caps.utf8 = utf8;
  return caps;
}

constexpr int kFirstRow = 10;

// Every byte as a glyph, 80 to a row from row 10 on, and one cell in six (from `phase` on) the letter x.
void fill(Screen& screen, int phase) {
  for (int i = 0; i < 256; ++i) {
    const bool marked = phase >= 0 && i % 6 == phase;
    screen.put(kFirstRow + i / 80, 1 + i % 80, marked ? 'x' : static_cast<std::uint8_t>((i + 128) % 256));
  }
}

// The terminal shows the glyph of every cell as a drawing of the whole screen does; only glyphs and the
// renderer's own sequences reach it, no byte of the screen as a control.
void expect_shown_as_drawn_once(const VtEmulator& terminal, const Screen& screen, bool utf8) {
  Renderer once(without_cursor_forward(utf8));
  VtEmulator drawn(80, 25);
  std::string out;
  once.render(screen, {}, out);
  drawn.feed(out);
  ASSERT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
  for (int row = kFirstRow; row < kFirstRow + 4; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(terminal.at(row, col), drawn.at(row, col)) << "row " << row << " col " << col;
      if (utf8) {
        ASSERT_EQ(terminal.at(row, col), cp437_code_point(screen.cell(row, col).ch)) << "row " << row << " col " << col;
      }
    }
  }
}

int cursor_addresses(const std::string& out) {
  int found = 0;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    found += end != std::string::npos && out[end] == 'H';
  }
  return found;
}

// With one changed cell in six, the five unchanged ones between are more than the renderer writes as
// part of a change: it moves over them, here by writing them again, every byte among them in turn.
TEST(RendererWithoutCursorForward, CellsWrittenAgainShowTheirGlyphs) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "no UTF-8");
    Renderer renderer(without_cursor_forward(utf8));
    VtEmulator terminal(80, 25);
    Screen screen(80, 25);
    std::string out;
    for (int phase = 0; phase < 6; ++phase) {
      for (const int marked : {phase, -1}) {
        SCOPED_TRACE("phase " + std::to_string(phase) + (marked < 0 ? ", marks taken away" : ", marked"));
        fill(screen, marked);
        out.clear();
        renderer.render(screen, screen.take_changes(), out);
        terminal.feed(out);
        expect_shown_as_drawn_once(terminal, screen, utf8);
        if (utf8) continue;
        // Without UTF-8 a glyph is one byte: writing five cells again is shorter than any cursor
        // address, so each row is addressed once, at its first change.
        EXPECT_LE(cursor_addresses(out), 4) << out;
      }
    }
  }
}

}  // namespace
}  // namespace newexp
