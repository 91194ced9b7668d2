#include "platform/posix/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace newexp {
namespace {

// How long a handler tries to write the restore bytes to a terminal that does not read (flow
// control, a stalled link) before it gives up on them and ends the program anyway.
constexpr long kRestoreBudgetMilliseconds = 200;

int wake_pipe[2] = {-1, -1};

// The emergency restore, in two slots: the main loop fills the one not in use and then publishes
// it with one atomic store, so that a handler, which runs on the same thread, finds a whole slot.
struct RestoreSlot {
  int fd = -1;        // the terminal, for its mode
  int write_fd = -1;  // the same terminal opened again without blocking, or fd
  termios mode{};     // as it was found
  const char* bytes = nullptr;
  std::size_t length = 0;
  std::unique_ptr<char[]> storage;  // owns bytes; touched only while the slot is not in use
  std::size_t capacity = 0;
};

RestoreSlot slots[2];
std::atomic<int> active_slot{-1};  // -1: nothing to restore
std::atomic<bool> put_back_by_stop{false};
std::atomic<int> continues{0};  // SIGCONTs handled: tells a stop carried out from one that was not
// A session leader's process group is orphaned: the system does not carry out its stops, so a stop
// signal leaves its terminal alone.
std::atomic<bool> stops_carried_out{true};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "handlers may only touch lock-free atomics");

// SIGPIPE is held off by the program itself (it was not ignored when the program started): a closed
// standard output then ends the program as the signal would. Otherwise it is a write error.
bool sigpipe_held_off = false;

// A private, non-blocking open file description of the terminal: setting O_NONBLOCK on the one the
// program shares with its shell would change it for the shell too.
int private_fd_for = -1;
int private_fd = -1;

int open_without_blocking(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  return ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int writer_for(int fd) {
  if (fd != private_fd_for) {
    if (private_fd >= 0) close(private_fd);
    private_fd = fd >= 0 ? open_without_blocking(fd) : -1;
    private_fd_for = fd;
  }
  return private_fd >= 0 ? private_fd : fd;
}

long milliseconds_left(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long left = (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
  return left < 0 ? 0 : left;
}

// Writes as much of the bytes as the terminal takes within the budget; true when all were written.
bool write_bounded(int fd, const char* bytes, std::size_t length) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += kRestoreBudgetMilliseconds / 1000;
  deadline.tv_nsec += (kRestoreBudgetMilliseconds % 1000) * 1000000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, bytes + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return false;
    // The terminal's queue is full: wait for room, within the budget.
    const long left = milliseconds_left(deadline);
    if (left == 0) return false;
    pollfd writable = {fd, POLLOUT, 0};
    const int ready = poll(&writable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (writable.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

// Puts the terminal back from a handler: the bytes within the budget, then the mode at once (a
// drain would wait on the terminal). SIGTTOU and SIGTTIN are held meanwhile, so that this works
// from a background process group too instead of stopping the program again. True when there was
// something to put back; it is then no longer armed.
bool emergency_restore() {
  const int index = active_slot.exchange(-1);
  if (index < 0) return false;
  const int saved_errno = errno;
  const RestoreSlot& slot = slots[index];
  sigset_t background, previous;
  sigemptyset(&background);
  sigaddset(&background, SIGTTOU);
  sigaddset(&background, SIGTTIN);
  sigprocmask(SIG_BLOCK, &background, &previous);
  write_bounded(slot.write_fd, slot.bytes, slot.length);
  tcsetattr(slot.fd, TCSANOW, &slot.mode);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = saved_errno;
  return true;
}

void notify(char what) {
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &what, 1);
  errno = saved_errno;
}

void on_interrupt(int) { notify('I'); }
void on_resize(int) { notify('W'); }
void on_continue(int) {
  continues.fetch_add(1);
  notify('C');
}

// SIGTERM, SIGHUP and the crash signals: the terminal back, then the signal's own action.
void on_fatal(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The signals whose handlers touch the terminal or the restore: none of them runs inside another.
// SIGCONT is not among them: its handler only leaves a notice, and it must be able to run inside a
// stop handler, to tell that the stop was carried out.
sigset_t terminal_signals(bool with_background) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGWINCH}) sigaddset(&set, sig);
  if (with_background) {
    sigaddset(&set, SIGTTOU);
    sigaddset(&set, SIGTTIN);
  }
  return set;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = terminal_signals(true);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

bool ignored_at_start(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// A stop from outside: the terminal back, stop. The SIGCONT that continues the program tells the
// main loop to take the terminal again; when the stop is not carried out (the process group is
// orphaned, as a session leader's is), this handler tells it instead.
void on_stop(int sig) {
  if (!stops_carried_out.load()) return;
  const int saved_errno = errno;
  if (emergency_restore()) put_back_by_stop.store(true);
  const int continues_before = continues.load();
  signal(sig, SIG_DFL);
  unblock(sig);
  raise(sig);
  install(sig, on_stop, SA_RESTART);
  if (continues.load() == continues_before) notify('C');
  errno = saved_errno;
}

[[noreturn]] void fail_setup(const char* what) {
  std::fprintf(stderr, "newexp: cannot %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

void make_wake_pipe() {
  if (wake_pipe[0] >= 0) return;
  if (pipe(wake_pipe) != 0) fail_setup("make the signal pipe");
  for (int fd : wake_pipe) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
      fail_setup("set up the signal pipe");
    }
  }
}

}  // namespace

void install_signal_handlers() {
  make_wake_pipe();
  stops_carried_out.store(getsid(0) != getpid());
  install(SIGINT, on_interrupt, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    if (!ignored_at_start(sig)) install(sig, on_stop, SA_RESTART);
  }
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    if (!ignored_at_start(sig)) install(sig, on_fatal, 0);
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, on_fatal, SA_NODEFER);
  sigpipe_held_off = !ignored_at_start(SIGPIPE);
  signal(SIGPIPE, SIG_IGN);  // a closed standard output is reported by write() instead
}

bool broken_pipe_ends_program() { return sigpipe_held_off; }

void end_by_broken_pipe() {
  signal(SIGPIPE, SIG_DFL);
  unblock(SIGPIPE);
  raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);  // not reached: the signal's action ends the program
}

void set_emergency_restore(int fd, const termios& saved, std::string_view bytes) {
  if (fd < 0) {
    clear_emergency_restore();
    return;
  }
  const int index = active_slot.load() == 0 ? 1 : 0;
  RestoreSlot& slot = slots[index];
  if (slot.capacity < bytes.size()) {
    slot.storage = std::make_unique<char[]>(bytes.size());
    slot.capacity = bytes.size();
  }
  if (!bytes.empty()) std::memcpy(slot.storage.get(), bytes.data(), bytes.size());
  slot.fd = fd;
  slot.write_fd = writer_for(fd);
  slot.mode = saved;
  slot.bytes = slot.storage.get();
  slot.length = bytes.size();
  put_back_by_stop.store(false);
  active_slot.store(index);
}

void clear_emergency_restore() {
  active_slot.store(-1);
  put_back_by_stop.store(false);
}

bool write_to_terminal_bounded(int fd, std::string_view bytes) {
  return write_bounded(writer_for(fd), bytes.data(), bytes.size());
}

bool terminal_put_back_by_signal() { return put_back_by_stop.load(); }

SignalHold::SignalHold(bool from_background) {
  const sigset_t held = terminal_signals(from_background);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int signal_wake_fd() { return wake_pipe[0]; }

bool handle_signals(const SignalActions& actions) {
  bool interrupted = false;
  bool resized = false;
  bool resumed = false;
  char what[64];
  for (;;) {
    const ssize_t n = read(wake_pipe[0], what, sizeof what);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      interrupted |= what[i] == 'I';
      resized |= what[i] == 'W';
      resumed |= what[i] == 'C';
    }
  }
  if (resumed && actions.on_resume) actions.on_resume();
  if (resized && actions.on_resize) actions.on_resize();
  return interrupted;
}

}  // namespace newexp
