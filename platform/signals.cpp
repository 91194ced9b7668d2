#include "platform/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace newexp {
namespace {

int wake_pipe[2] = {-1, -1};

// Read by handlers: written only while those signals cannot run in between the fields' updates
// matter (a handler that sees fd -1 restores nothing).
volatile sig_atomic_t restore_fd = -1;
termios restore_mode;
char restore_bytes[512];
volatile sig_atomic_t restore_length = 0;

void emergency_restore() {
  const int fd = restore_fd;
  if (fd < 0) return;
  for (sig_atomic_t done = 0; done < restore_length;) {
    const ssize_t n = write(fd, restore_bytes + done, static_cast<size_t>(restore_length - done));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<sig_atomic_t>(n);
  }
  tcsetattr(fd, TCSADRAIN, &restore_mode);
}

void notify(char what) {
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &what, 1);
  errno = saved_errno;
}

void on_interrupt(int) { notify('I'); }
void on_resize(int) { notify('W'); }
void on_continue(int) { notify('C'); }

// SIGTERM, SIGHUP and the crash signals: the terminal back, then the signal's own action.
void on_fatal(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_stop(int);

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

// A stop from outside: the terminal back, stop, and on continuing the main loop takes it again.
void on_stop(int sig) {
  const int saved_errno = errno;
  emergency_restore();
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  install(sig, on_stop, SA_RESTART);
  notify('C');
  errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
  if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
    for (int fd : wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  install(SIGINT, on_interrupt, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGTSTP, on_stop, SA_RESTART);
  install(SIGTTIN, on_stop, SA_RESTART);
  install(SIGTTOU, on_stop, SA_RESTART);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) install(sig, on_fatal, 0);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, on_fatal, SA_NODEFER);
  signal(SIGPIPE, SIG_IGN);  // a closed standard output is reported by write() instead
}

void set_emergency_restore(int fd, const termios& saved, std::string_view bytes) {
  restore_fd = -1;
  restore_mode = saved;
  const std::size_t length = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), length);
  restore_length = static_cast<sig_atomic_t>(length);
  restore_fd = fd;
}

void clear_emergency_restore() { restore_fd = -1; }

int signal_wake_fd() { return wake_pipe[0]; }

bool handle_signals(const SignalActions& actions) {
  bool interrupted = false;
  char what[64];
  for (;;) {
    const ssize_t n = read(wake_pipe[0], what, sizeof what);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (what[i] == 'I') interrupted = true;
      if (what[i] == 'W' && actions.on_resize) actions.on_resize();
      if (what[i] == 'C' && actions.on_resume) actions.on_resume();
    }
  }
  return interrupted;
}

}  // namespace newexp
