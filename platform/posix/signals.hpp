// Signals: SIGINT is the Ctrl-Break key; SIGWINCH and SIGCONT ask for a redraw; SIGTERM, SIGHUP, a
// stop and the crash signals put the terminal back first. Handlers only write to a pipe or restore
// the terminal with prepared bytes; everything else happens in the main loop.
#pragma once

#include <signal.h>
#include <termios.h>

#include <functional>
#include <string_view>

namespace newexp {

// Installs the handlers. A terminating or stop signal that was ignored when the program started
// stays ignored (started under nohup, or by a shell without job control); SIGINT is always caught,
// being the Ctrl-Break key. When the signal pipe cannot be made, says so on standard error and
// ends with status 1: nothing of the terminal has been changed yet. SIGPIPE is ignored, so that a
// closed standard output shows as a failed write and the terminal is put back before the program
// ends as SIGPIPE would have ended it (end_by_broken_pipe).
void install_signal_handlers();

// Whether a closed pipe on standard output ends the program as by SIGPIPE: true where
// install_signal_handlers holds SIGPIPE off, not where SIGPIPE was ignored when the program started, as
// it then stays, nor where the handlers are not installed (the charts of the command line), where the
// signal itself ends the program. A write to the closed pipe is otherwise an error like any other.
bool broken_pipe_ends_program();

// Ends the program by SIGPIPE's own action, as the write to the closed pipe would have: no message,
// and the status that shells show for it (141).
[[noreturn]] void end_by_broken_pipe();

// What a handler needs to put the terminal back on its own: the terminal, its saved mode, and the
// bytes that reset it. Set once the terminal is in the program's mode; fd -1 for none. Setting it
// again replaces it whole: a handler sees the old data or the new, never a mix, and never none.
void set_emergency_restore(int fd, const termios& saved, std::string_view bytes);
void clear_emergency_restore();

// Writes `bytes` to the terminal `fd` as a handler does: what the terminal takes within a short
// budget, so that one which does not read (flow control, a stalled link) cannot hold the program.
// True when all of it was written.
bool write_to_terminal_bounded(int fd, std::string_view bytes);

// True when a stop signal has put the terminal back since the restore was last set or cleared; the restore is
// then no longer armed, so that nothing is undone twice. The program's mode, and everything the
// restore bytes undo, must be set again before the restore is set again.
bool terminal_put_back_by_signal();

// Holds back the signals whose handlers touch the terminal (the terminating ones, the stops from
// the keyboard, resize) while the terminal changes hands, so that none comes between
// a change and the restore that undoes it; they are delivered when the hold ends. With
// `from_background`, SIGTTOU and SIGTTIN are held too, so that the terminal can be put back even
// from a background process group (as shells do); otherwise taking the terminal from the
// background still stops the program, as it should.
class SignalHold {
 public:
  explicit SignalHold(bool from_background = false);
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

// The read end of the self-pipe: readable when a signal is waiting to be handled.
int signal_wake_fd();

// What the main loop does about the signals that came.
struct SignalActions {
  std::function<void()> on_resize;  // the terminal's size changed
  std::function<void()> on_resume;  // the program was stopped and has been continued
};

// Handles the signals that came since the last call; true when a SIGINT (Ctrl-Break) was among them.
// Each action runs at most once per call, however many of its signals came.
bool handle_signals(const SignalActions& actions);

}  // namespace newexp
