// The keyboard of the Windows console: its key events as PC key presses in a type-ahead queue, with
// the breaks from the control handler joining the queue in order.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "console/io.hpp"

namespace newexp::win32 {

class Win32Keyboard final : public KeySource {
 public:
  explicit Win32Keyboard(HANDLE input) : input_(input) {}

  std::optional<KeyPress> next_key(WaitForKey wait) override;
  void discard_typeahead() override;
  void wait_for_input(int timeout_ms) override;
  void pause(int milliseconds) override;

  // Called when the console's buffer changed size.
  std::function<void()> on_resize;

 private:
  // Moves the waiting input events (waiting up to `timeout_ms` for one, INFINITE for ever) into the
  // queue.
  void pump(DWORD timeout_ms);
  void read_events();

  HANDLE input_;
  std::deque<KeyPress> queue_;
  bool broken_ = false;  // the console's input is gone
};

}  // namespace newexp::win32
