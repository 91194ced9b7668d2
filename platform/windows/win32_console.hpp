// The Windows console as the program's display: the screen model drawn with the console's own cells
// and attributes, the cursor with its size, the bell. Everything changed at start (the input and
// output modes, the cursor, the text attribute) is put back at every end.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "console/io.hpp"

namespace newexp::win32 {

class Win32Console final : public Display {
 public:
  // The console of `output` (a console screen buffer); `input`, when it is the console's input too,
  // is switched to reading single key events. Nothing when `output` is not a console.
  static std::unique_ptr<Win32Console> open(HANDLE output, HANDLE input);
  ~Win32Console() override;

  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  void present(const Screen& screen, ScreenChanges changes) override;

  // After the console's buffer or window changed size: the whole screen is drawn again.
  void redraw(const Screen& screen);

  // Puts the console back as it was found, the cursor shown at (row, col). Idempotent, and safe to
  // call from the control handler's thread.
  void restore(int row, int col);

 private:
  struct Saved {
    HANDLE output = nullptr;
    HANDLE input = nullptr;
    DWORD output_mode = 0;
    DWORD input_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    WORD attributes = 0;
  };
  Win32Console(const Saved& saved, const CONSOLE_SCREEN_BUFFER_INFO& info);
  void place(int width, int height);
  void restore_state(int row, int col);
  static void restore_on_close();

  Saved saved_;
  COORD origin_{0, 0};  // where the screen's row 1, column 1 is in the console's buffer
  std::vector<CHAR_INFO> shown_;
  int shown_width_ = 0;
  std::atomic<bool> restored_{false};
};

}  // namespace newexp::win32
