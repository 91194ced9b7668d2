// Start and end: decides where the screen, keyboard and streams are, runs the chart program, and puts
// the terminal back on every way out.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/session.hpp"
#include "console/console.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/streams.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/posix/tty_keyboard.hpp"

namespace {

using namespace newexp;

constexpr int kReplyDrainMilliseconds = 500;

int run() {
  const ClosedStreams closed = reserve_standard_streams();
  const bool stdin_is_tty = isatty(STDIN_FILENO) == 1;
  const bool stdout_is_tty = isatty(STDOUT_FILENO) == 1;
  install_signal_handlers();

  std::unique_ptr<Terminal> terminal;
  try {
    terminal = Terminal::open(stdin_is_tty, stdout_is_tty);
  } catch (const TerminalUnusable& unusable) {
    std::fprintf(stderr, "newexp: %s\n", unusable.what());
    return 1;
  } catch (const ProgramEnd& end) {  // the terminal failed once taken: it has been put back
    return end.status;
  }
  std::optional<Console> console;
  SignalActions actions;
  actions.on_resize = [&] {
    if (terminal && console) terminal->redraw(console->screen());
  };
  actions.on_resume = [&] {
    if (!terminal) return;
    if (terminal->resume() && console) terminal->redraw(console->screen());
  };

  std::unique_ptr<TtyKeyboard> keyboard;
  if (terminal && terminal->input_fd() >= 0) {
    keyboard =
        std::make_unique<TtyKeyboard>(terminal->input_fd(), terminal->utf8(), terminal->key_sequences(), actions);
    keyboard->on_cursor_style = [&](int style) { terminal->set_reported_cursor_style(style); };
    keyboard->on_keyboard_protocol = [&] { terminal->enable_keyboard_protocol(); };
    keyboard->keys_held = [&] { return terminal->showing_size_request(); };
    keyboard->on_mode_report = [&](int mode, int value) { terminal->take_mode_report(mode, value); };
    keyboard->on_cursor_colour = [&](std::string_view colour) { terminal->take_cursor_colour(colour); };
    keyboard->on_device_attributes = [&] { terminal->take_device_attributes(); };
    try {
      if (terminal->send_queries()) keyboard->expect_replies();
    } catch (const ProgramEnd& end) {
      terminal->restore(1, 1);
      return end.status;
    }
  }
  StdoutSink stdout_sink(closed.output);
  StdinSource stdin_source(actions, closed.input);

  ConsoleSetup setup;
  if (terminal) {
    const TerminalSize size = screen_size_for(terminal->size());
    setup.width = size.cols;
    setup.height = size.rows;
    setup.display = terminal.get();
  }
  setup.stream = stdout_is_tty ? nullptr : &stdout_sink;
  setup.keyboard = stdin_is_tty ? keyboard.get() : nullptr;
  setup.input = stdin_is_tty ? nullptr : &stdin_source;
  console.emplace(setup);

  int status = run_session(*console);
  try {
    // Answers that set a mode still come here, and a terminal gone ends the drain.
    if (keyboard) keyboard->drain_replies(kReplyDrainMilliseconds);
  } catch (const ProgramEnd& end) {
    if (status == 0) status = end.status;
  }
  if (terminal) {
    const Position p = console->position();
    if (!terminal->restore(p.row, std::min(p.col, console->screen().width())) && status == 0) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const CommandLine command = read_command_line(arguments);
  if (command.action != CommandLine::Action::Run) return answer_command_line(command);
  std::setlocale(LC_CTYPE, "");
  return run();
}
