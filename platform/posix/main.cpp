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

#include "app/chart_formats.hpp"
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
  const bool stdout_is_tty = isatty(STDOUT_FILENO) == 1;
  const bool stdin_is_tty = standard_input_is_terminal(stdout_is_tty);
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

  // The terminal is asked only where its answers are read: on its input, which is standard input
  // or the output terminal opened for reading. Where standard input is redirected, that input is read
  // for the answers alone, while standard input is waited on and at the end, and what is typed on
  // the terminal is dropped.
  std::unique_ptr<TtyKeyboard> keyboard;
  if (terminal && terminal->input_fd() >= 0) {
    keyboard =
        std::make_unique<TtyKeyboard>(terminal->input_fd(), terminal->utf8(), terminal->key_sequences(), actions);
    if (!stdin_is_tty) keyboard->take_answers_only();
    // An answer that shows the cursor styles shows the cursor's shape at once.
    const auto present_again = [&](bool cursor_changed) {
      if (cursor_changed && console && terminal->in_program_mode()) {
        terminal->present(console->screen(), console->screen().take_changes());
      }
    };
    keyboard->on_cursor_style = [=, &terminal](int style) { present_again(terminal->take_cursor_style(style)); };
    keyboard->on_terminal_version = [=, &terminal](std::string_view version) {
      present_again(terminal->take_terminal_version(version));
    };
    keyboard->on_keyboard_protocol = [&] { terminal->enable_keyboard_protocol(); };
    keyboard->keys_held = [&] { return terminal->showing_size_request(); };
    keyboard->on_mode_report = [&](int mode, int value) { terminal->take_mode_report(mode, value); };
    keyboard->on_cursor_colour = [&](std::string_view colour) { terminal->take_cursor_colour(colour); };
    keyboard->on_device_attributes = [=, &terminal] { present_again(terminal->take_device_attributes()); };
    try {
      keyboard->expect_answers(terminal->send_queries(stdin_is_tty));
    } catch (const ProgramEnd& end) {
      terminal->restore(1, 1);
      return end.status;
    }
  }
  SideInput answers;
  if (keyboard && !stdin_is_tty) {
    answers.fd = [&] { return terminal->in_program_mode() ? keyboard->fd() : -1; };
    answers.read = [&] { keyboard->read_ready(); };
  }
  StdoutSink stdout_sink(closed.output);
  StdinSource stdin_source(actions, closed.input, answers);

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
    // Answers that set a mode still come here, and a terminal gone ends the drain. A terminal left to
    // the shell (the program continued in the background) is not read.
    if (keyboard && terminal->in_program_mode()) keyboard->drain_answers(kReplyDrainMilliseconds);
  } catch (const ProgramEnd& end) {
    if (status == 0) status = end.status;
  }
  if (terminal) {
    const Position p = console->position();
    if (!terminal->restore(p.row, std::min(p.col, console->screen().width())) && status == 0) status = 1;
  }
  if (stdout_sink.reader_gone()) end_by_broken_pipe();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const CommandLine command = read_command_line(arguments);
  if (command.action == CommandLine::Action::PrintCharts) {
    StdoutSink out;
    return print_charts(command.charts, out);
  }
  if (command.action != CommandLine::Action::Run) return answer_command_line(command);
  std::setlocale(LC_CTYPE, "");
  return run();
}
