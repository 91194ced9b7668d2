// Signals: SIGINT is the Ctrl-Break key; SIGWINCH and SIGCONT ask for a redraw; SIGTERM, SIGHUP, a
// stop and the crash signals put the terminal back first. Handlers only write to a pipe or restore
// the terminal with prepared bytes; everything else happens in the main loop.
#pragma once

#include <termios.h>

#include <functional>
#include <string_view>

namespace newexp {

void install_signal_handlers();

// What a handler needs to put the terminal back on its own: the terminal, its saved mode, and the
// bytes that reset it. Set once the terminal is in the program's mode; fd -1 for none.
void set_emergency_restore(int fd, const termios& saved, std::string_view bytes);
void clear_emergency_restore();

// The read end of the self-pipe: readable when a signal is waiting to be handled.
int signal_wake_fd();

// What the main loop does about the signals that came.
struct SignalActions {
  std::function<void()> on_resize;  // the terminal's size changed
  std::function<void()> on_resume;  // the program was stopped and has been continued
};

// Handles the signals that came since the last call; true when a SIGINT (Ctrl-Break) was among them.
bool handle_signals(const SignalActions& actions);

}  // namespace newexp
