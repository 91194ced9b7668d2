#include "platform/windows/win32_console.hpp"

#include <algorithm>

#include "platform/windows/win32_ctrl_handler.hpp"
#include "vt/cp437.hpp"

namespace newexp::win32 {
namespace {

// The cursor as a percentage of the cell: an underline when typing over, the lower half of the cell
// when inserting.
constexpr DWORD kUnderlinePercent = 25;
constexpr DWORD kBlockPercent = 50;

// Key events only: no line editing, no echo, and Ctrl-C is the key 3 rather than a signal. Size
// changes are reported so the screen can be drawn again.
constexpr DWORD kInputModeOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

std::atomic<Win32Console*> open_console{nullptr};

}  // namespace

std::unique_ptr<Win32Console> Win32Console::open(HANDLE output, HANDLE input) {
  Saved saved;
  saved.output = output;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(output, &saved.output_mode) || !GetConsoleScreenBufferInfo(output, &info) ||
      !GetConsoleCursorInfo(output, &saved.cursor)) {
    return nullptr;
  }
  saved.attributes = info.wAttributes;
  if (input != nullptr && GetConsoleMode(input, &saved.input_mode)) saved.input = input;

  std::unique_ptr<Win32Console> console(new Win32Console(saved, info));
  if (saved.input != nullptr) SetConsoleMode(saved.input, (saved.input_mode & ~kInputModeOff) | ENABLE_WINDOW_INPUT);
  // The bell is written as a character, which only a processed output rings.
  SetConsoleMode(output, saved.output_mode | ENABLE_PROCESSED_OUTPUT);
  SetConsoleTextAttribute(output, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  open_console.store(console.get());
  set_close_restore(&Win32Console::restore_on_close);
  return console;
}

Win32Console::Win32Console(const Saved& saved, const CONSOLE_SCREEN_BUFFER_INFO& info)
    : saved_(saved), origin_{info.srWindow.Left, info.srWindow.Top} {}

Win32Console::~Win32Console() { restore(1, 1); }

// The screen starts at the top left of the console's window, and the buffer is made to hold it.
void Win32Console::place(int width, int height) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(saved_.output, &info)) return;
  if (info.dwSize.X < width || info.dwSize.Y < height) {
    const COORD size{static_cast<SHORT>(std::max<int>(info.dwSize.X, width)),
                     static_cast<SHORT>(std::max<int>(info.dwSize.Y, height))};
    SetConsoleScreenBufferSize(saved_.output, size);
    GetConsoleScreenBufferInfo(saved_.output, &info);
  }
  origin_.X = static_cast<SHORT>(std::clamp<int>(origin_.X, 0, std::max(0, info.dwSize.X - width)));
  origin_.Y = static_cast<SHORT>(std::clamp<int>(origin_.Y, 0, std::max(0, info.dwSize.Y - height)));
}

void Win32Console::present(const Screen& screen, ScreenChanges changes) {
  if (restored_.load()) return;
  const int width = screen.width();
  const int height = screen.height();
  if (shown_.size() != static_cast<std::size_t>(width * height) || shown_width_ != width) {
    place(width, height);
    shown_.assign(static_cast<std::size_t>(width * height), CHAR_INFO{});
    shown_width_ = width;
    for (CHAR_INFO& c : shown_) c.Char.UnicodeChar = 0xFFFF;  // nothing is known to be shown yet
  }

  // Only the band of rows that changed is written; the whole-screen events need nothing of their own,
  // since every cell is written as it is.
  int first = height + 1, last = 0;
  for (int row = 1; row <= height; ++row) {
    for (int col = 1; col <= width; ++col) {
      const Cell& cell = screen.cell(row, col);
      CHAR_INFO& shown = shown_[static_cast<std::size_t>((row - 1) * width + (col - 1))];
      const auto glyph = static_cast<WCHAR>(cp437_code_point(cell.ch));
      if (shown.Char.UnicodeChar == glyph && shown.Attributes == cell.attr) continue;
      shown.Char.UnicodeChar = glyph;
      shown.Attributes = cell.attr;
      first = std::min(first, row);
      last = std::max(last, row);
    }
  }
  if (first <= last) {
    const COORD size{static_cast<SHORT>(width), static_cast<SHORT>(height)};
    const COORD from{0, static_cast<SHORT>(first - 1)};
    SMALL_RECT to{origin_.X, static_cast<SHORT>(origin_.Y + first - 1), static_cast<SHORT>(origin_.X + width - 1),
                  static_cast<SHORT>(origin_.Y + last - 1)};
    WriteConsoleOutputW(saved_.output, shown_.data(), size, from, &to);
  }

  for (int i = 0; i < changes.bells; ++i) {
    DWORD written = 0;
    WriteConsoleW(saved_.output, L"\a", 1, &written, nullptr);
  }

  const Cursor& cursor = screen.cursor;
  CONSOLE_CURSOR_INFO shape{};
  shape.bVisible = cursor.visible ? TRUE : FALSE;
  shape.dwSize = cursor.shape == CursorShape::Block ? kBlockPercent : kUnderlinePercent;
  SetConsoleCursorInfo(saved_.output, &shape);
  const int col = std::clamp(cursor.col, 1, width);
  const int row = std::clamp(cursor.row, 1, height);
  SetConsoleCursorPosition(saved_.output,
                           {static_cast<SHORT>(origin_.X + col - 1), static_cast<SHORT>(origin_.Y + row - 1)});
}

void Win32Console::redraw(const Screen& screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(saved_.output, &info)) origin_ = {info.srWindow.Left, info.srWindow.Top};
  shown_.clear();
  present(screen, {});
}

void Win32Console::restore(int row, int col) {
  if (restored_.exchange(true)) return;
  open_console.store(nullptr);
  set_close_restore(nullptr);
  restore_state(row, col);
}

void Win32Console::restore_state(int row, int col) {
  if (row > 0) {
    SetConsoleCursorPosition(saved_.output,
                             {static_cast<SHORT>(origin_.X + col - 1), static_cast<SHORT>(origin_.Y + row - 1)});
  }
  SetConsoleTextAttribute(saved_.output, saved_.attributes);
  SetConsoleCursorInfo(saved_.output, &saved_.cursor);
  SetConsoleMode(saved_.output, saved_.output_mode);
  if (saved_.input != nullptr) SetConsoleMode(saved_.input, saved_.input_mode);
}

void Win32Console::restore_on_close() {
  Win32Console* console = open_console.exchange(nullptr);
  if (console == nullptr || console->restored_.exchange(true)) return;
  console->restore_state(0, 0);
}

}  // namespace newexp::win32
