#include "platform/web/web_terminal.hpp"

namespace newexp {
namespace {

// The page makes the widget exactly as large as the screen.
constexpr int kWidgetRows = 25;
constexpr int kWidgetColumns = 80;

}  // namespace

// xterm.js follows xterm: ANSI cursor addressing, scroll regions, relative moves, erases in the
// current background colour, the pending wrap in the last column, DECSCUSR cursor styles and UTF-8.
// It has no keypad transmit mode to set: its keys come as xterm sends them in normal mode, which
// the key decoder reads. Its palette maps colour 7 to light grey and 0 to black.
TerminalCaps xterm_js_caps() {
  TerminalCaps caps = TerminalCaps::ansi();
  caps.utf8 = true;
  return caps;
}

WebTerminal::WebTerminal(WriteBytes write) : write_(write), renderer_(xterm_js_caps()) {
  renderer_.set_terminal_size(kWidgetRows, kWidgetColumns);
}

void WebTerminal::present(const Screen& screen, ScreenChanges changes) {
  out_.clear();
  renderer_.render(screen, changes, out_);
  if (!out_.empty()) write_(out_);
}

void WebTerminal::finish(int row, int col) { write_(renderer_.finish(row, col, -1)); }

}  // namespace newexp
