// Start and end on Windows: decides whether the standard streams are the console, runs the chart
// program, and puts the console back on every way out.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/chart_formats.hpp"
#include "app/command_line.hpp"
#include "app/session.hpp"
#include "console/console.hpp"
#include "platform/windows/win32_console.hpp"
#include "platform/windows/win32_ctrl_handler.hpp"
#include "platform/windows/win32_keyboard.hpp"
#include "platform/windows/win32_streams.hpp"

namespace {

using namespace newexp;
using namespace newexp::win32;

// The console itself, for the side of it that a redirected standard stream does not reach.
HANDLE open_console_device(const wchar_t* name) {
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

Win32Console* crashed_console = nullptr;

// A crash puts the console back before the system reports it.
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  if (crashed_console != nullptr) crashed_console->restore(0, 0);
  return EXCEPTION_CONTINUE_SEARCH;
}

int run() {
  const HANDLE stdin_handle = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE stdout_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  const bool stdin_is_console = is_console(stdin_handle);
  const bool stdout_is_console = is_console(stdout_handle);
  install_ctrl_handler(!stdin_is_console);

  // The display is the console of standard output, else of standard input, as on a PC, where the
  // screen shows what the program does even when one of the streams is redirected.
  HANDLE screen_handle = stdout_is_console ? stdout_handle : nullptr;
  if (screen_handle == nullptr && stdin_is_console) screen_handle = open_console_device(L"CONOUT$");
  std::unique_ptr<Win32Console> display;
  if (screen_handle != nullptr) display = Win32Console::open(screen_handle, stdin_is_console ? stdin_handle : nullptr);
  crashed_console = display.get();
  SetUnhandledExceptionFilter(on_crash);

  std::optional<Console> console;
  std::unique_ptr<Win32Keyboard> keyboard;
  if (stdin_is_console) {
    keyboard = std::make_unique<Win32Keyboard>(stdin_handle);
    keyboard->on_resize = [&] {
      if (display && console) display->redraw(console->screen());
    };
  }
  Win32StdoutSink stdout_sink(stdout_handle);
  Win32StdinSource stdin_source(stdin_handle);

  ConsoleSetup setup;
  setup.display = display.get();
  setup.stream = stdout_is_console ? nullptr : &stdout_sink;
  setup.keyboard = stdin_is_console ? keyboard.get() : nullptr;
  setup.input = stdin_is_console ? nullptr : &stdin_source;
  console.emplace(setup);

  const int status = run_session(*console);
  if (display) {
    const Position p = console->position();
    display->restore(p.row, std::min(p.col, console->screen().width()));
  }
  crashed_console = nullptr;
  remove_ctrl_handler();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const CommandLine command = read_command_line(arguments);
  if (command.action == CommandLine::Action::PrintCharts) {
    Win32StdoutSink out(GetStdHandle(STD_OUTPUT_HANDLE));
    return print_charts(command.charts, out);
  }
  if (command.action != CommandLine::Action::Run) return answer_command_line(command);
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "newexp: %s\n", e.what());
    return 1;
  }
}
