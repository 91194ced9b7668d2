// The page's terminal widget (xterm.js, 80x25) as the display: the screen model drawn through the
// renderer in the widget's own sequences, which are xterm's.
#pragma once

#include <string>
#include <string_view>

#include "console/io.hpp"
#include "vt/renderer.hpp"
#include "vt/terminal_caps.hpp"

namespace newexp {

// What xterm.js understands, fixed: there is no terminfo entry to read and no other widget to meet.
TerminalCaps xterm_js_caps();

class WebTerminal final : public Display {
 public:
  // `write` hands the bytes to the widget.
  using WriteBytes = void (*)(std::string_view bytes);
  explicit WebTerminal(WriteBytes write);

  void present(const Screen& screen, ScreenChanges changes) override;

  // At the end: the widget's own attributes and cursor shape, the cursor shown at (row, col). The
  // screen stays as the program left it.
  void finish(int row, int col);

 private:
  WriteBytes write_;
  Renderer renderer_;
  std::string out_;
};

}  // namespace newexp
