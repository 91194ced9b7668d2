// The terminal keyboard on a real pseudo-terminal pair: the test types on the master side.
#include "platform/posix/tty_keyboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

namespace newexp {
namespace {

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = open(name, O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    close_master();
    if (slave_ >= 0) close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  int master() const { return master_; }
  // Bytes as the terminal sends them.
  void type(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Waits until the terminal's bytes have reached `fd`.
void wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
}

// The slave in raw mode, as the program's terminal is: every byte is read as it comes.
void make_raw(int fd) {
  termios mode{};
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &mode), 0);
}

std::vector<KeySequence> no_terminal_keys() { return {}; }

// The queries an xterm-like terminal is asked, in the order sent.
const std::vector<Query> kEveryQuery = {Query::CursorStyle, Query::Version,      Query::KeyboardProtocol,
                                        Query::MetaMode,    Query::CursorColour, Query::DeviceAttributes};

class TtyKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    make_raw(pty.slave());
  }
  PtyPair pty;
};

TEST_F(TtyKeyboardTest, HeldKeysWaitInTheQueueInOrder) {
  TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
  bool held = true;
  keyboard.keys_held = [&] { return held; };
  pty.type("a\x1b[Ab");
  wait_readable(pty.slave());
  EXPECT_FALSE(keyboard.next_key(WaitForKey::No).has_value());
  EXPECT_FALSE(keyboard.next_key(WaitForKey::No).has_value());
  held = false;
  EXPECT_EQ(keyboard.next_key(WaitForKey::No), KeyPress::character('a'));
  EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::extended(key::Up));
  EXPECT_EQ(keyboard.next_key(WaitForKey::No), KeyPress::character('b'));
  EXPECT_FALSE(keyboard.next_key(WaitForKey::No).has_value());
}

TEST_F(TtyKeyboardTest, AWaitForAKeyOutlastsTheHoldUntilASignalEndsIt) {
  install_signal_handlers();
  // Only the redraw signals matter here; the test process keeps its own ways out.
  for (int sig : {SIGINT, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, SIG_DFL);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
  // The screen is large enough again at the third resize.
  std::atomic<int> resizes = 0;
  SignalActions actions;
  actions.on_resize = [&] { ++resizes; };
  TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), actions);
  keyboard.keys_held = [&] { return resizes < 3; };
  pty.type("7");
  // A child process sends the resizes (a thread would do, but threads and signals together are what
  // user-mode CPU emulators handle worst).
  const pid_t parent = getpid();
  const pid_t resizer = fork();
  ASSERT_GE(resizer, 0);
  if (resizer == 0) {
    for (;;) {
      kill(parent, SIGWINCH);
      usleep(10'000);
    }
  }
  struct StopResizer {
    pid_t pid;
    ~StopResizer() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stop_resizer{resizer};
  const std::optional<KeyPress> key = keyboard.next_key(WaitForKey::Yes);
  EXPECT_EQ(key, KeyPress::character('7'));
  EXPECT_GE(resizes, 3);
}

TEST_F(TtyKeyboardTest, RepliesReachTheirCallbacksAndNeverBecomeKeys) {
  TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
  std::vector<std::string> heard;
  keyboard.on_mode_report = [&](int mode, int value) {
    heard.push_back("mode " + std::to_string(mode) + "=" + std::to_string(value));
  };
  keyboard.on_cursor_colour = [&](std::string_view colour) { heard.push_back("colour " + std::string(colour)); };
  keyboard.on_cursor_style = [&](int style) { heard.push_back("style " + std::to_string(style)); };
  keyboard.on_terminal_version = [&](std::string_view version) { heard.push_back("version " + std::string(version)); };
  keyboard.expect_answers(kEveryQuery);
  pty.type("\x1bP1$r2 q\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b[?1036;2$y\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[?6cx");
  EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::character('x'));
  EXPECT_EQ(heard,
            (std::vector<std::string>{"style 2", "version XTerm(379)", "mode 1036=2", "colour rgb:0000/0000/0000"}));
}

// Only an answer to a query sent and not yet answered counts, in the order asked; the rest is typed
// input, which gives no key either.
TEST_F(TtyKeyboardTest, AnAnswerCountsOnlyForAQueryStillOpen) {
  struct Case {
    const char* what;
    std::vector<Query> asked;
    std::string typed;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"nothing asked (a VT52, the Linux console)", {}, "\x1b[?1u\x1b[?1036;2$y\x1b[?6c\x1bP1$r2 q\x1b\\", {}},
      {"the device attributes close every query", kEveryQuery, "\x1b[?62c\x1b[?1u\x1bP1$r2 q\x1b\\", {"attributes"}},
      {"an answer passed over is not taken late",
       kEveryQuery,
       "\x1b[?1036;2$y\x1b[?1u\x1b[?62c",
       {"mode 1036=2", "attributes"}},
      {"twice: the copy is typed", kEveryQuery, "\x1b[?1u\x1b[?62c\x1b[?1u\x1b[?62c", {"protocol", "attributes"}},
      {"a mode not asked about", kEveryQuery, "\x1b[?2004;2$y\x1b[?62c", {"attributes"}},
      {"keys not read: the keyboard protocol is not asked",
       {Query::CursorStyle, Query::Version, Query::CursorColour, Query::DeviceAttributes},
       "\x1b[?1u\x1b[?62c",
       {"attributes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
    std::vector<std::string> heard;
    keyboard.on_keyboard_protocol = [&] { heard.push_back("protocol"); };
    keyboard.on_mode_report = [&](int mode, int value) {
      heard.push_back("mode " + std::to_string(mode) + "=" + std::to_string(value));
    };
    keyboard.on_cursor_style = [&](int style) { heard.push_back("style " + std::to_string(style)); };
    keyboard.on_device_attributes = [&] { heard.push_back("attributes"); };
    keyboard.expect_answers(c.asked);
    pty.type("a" + c.typed + "b");
    EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::character('a'));
    EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::character('b'));
    EXPECT_EQ(heard, c.heard);
  }
}

// The terminal's side of a slow link: a child process writes `pieces` to `fd`, `gap_ms` apart.
class SlowLink {
 public:
  SlowLink(int fd, const std::vector<std::string>& pieces, int gap_ms) : pid_(fork()) {
    if (pid_ != 0) return;
    for (const std::string& piece : pieces) {
      usleep(static_cast<useconds_t>(gap_ms) * 1000);
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) _exit(1);
    }
    _exit(0);
  }
  ~SlowLink() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SlowLink(const SlowLink&) = delete;
  SlowLink& operator=(const SlowLink&) = delete;
  bool started() const { return pid_ >= 0; }

 private:
  pid_t pid_;
};

TEST_F(TtyKeyboardTest, AnswersInPiecesOverASlowLinkAreNeverTyped) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    int gap_ms;
  };
  const Case cases[] = {
      // Each answer cut, 5 ms apart: more than the Esc timeout in all.
      {"pieces 5 ms apart over 65 ms",
       {"\x1bP1$", "r2 q\x1b", "\\\x1b[?", "1u\x1b", "[?1036", ";2$y", "\x1b]12;rg", "b:0/0/0\x1b\\", "\x1b[?6", "2;",
        "22", "c", "x"},
       5},
      // An answer's start waits longer than the Esc timeout for its rest.
      {"the rest 200 ms later",
       {"\x1bP1$r2 q\x1b\\\x1b[?1u\x1b[?1036;2$y\x1b]12;rgb:0/0/0\x1b\\\x1b[?62;", "22cx"},
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
    std::vector<std::string> heard;
    keyboard.on_cursor_style = [&](int style) { heard.push_back("style " + std::to_string(style)); };
    keyboard.on_keyboard_protocol = [&] { heard.push_back("protocol"); };
    keyboard.on_mode_report = [&](int mode, int) { heard.push_back("mode " + std::to_string(mode)); };
    keyboard.on_cursor_colour = [&](std::string_view colour) { heard.push_back("colour " + std::string(colour)); };
    keyboard.on_device_attributes = [&] { heard.push_back("attributes"); };
    keyboard.expect_answers(kEveryQuery);
    const SlowLink link(pty.master(), c.pieces, c.gap_ms);
    ASSERT_TRUE(link.started());
    EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::character('x'));
    EXPECT_EQ(heard, (std::vector<std::string>{"style 2", "protocol", "mode 1036", "colour rgb:0/0/0", "attributes"}));
  }
}

// At the end, what the terminal has sent is read however late the end comes, and an answer begun
// is waited for: nothing the program asked for is left in the terminal's input.
TEST_F(TtyKeyboardTest, TheDrainTakesEveryAnswerThatHasCome) {
  TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
  keyboard.take_answers_only();
  bool attributes = false;
  keyboard.on_device_attributes = [&] { attributes = true; };
  keyboard.expect_answers(kEveryQuery);
  pty.type("typed\x1bP1$r2 q\x1b\\\x1b[?62;");
  wait_readable(pty.slave());
  const SlowLink link(pty.master(), {"22c"}, 100);
  ASSERT_TRUE(link.started());
  keyboard.drain_answers(0);  // long after the bound
  EXPECT_TRUE(attributes);
  pollfd p{pty.slave(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "left in the terminal's input";
}

// How long `what` takes.
template <typename F>
std::chrono::milliseconds time_of(F what) {
  const auto start = std::chrono::steady_clock::now();
  what();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Once every answer has come, what is typed at the end is for the program that comes next.
TEST_F(TtyKeyboardTest, OnceNoAnswerIsAwaitedTheDrainLeavesTheInputAlone) {
  TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
  keyboard.expect_answers(kEveryQuery);
  pty.type("\x1b[?62cx");
  EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::character('x'));
  pty.type("ls\r");
  wait_readable(pty.slave());
  keyboard.drain_answers(500);
  pollfd p{pty.slave(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1) << "the keys typed ahead for the shell were read";
}

TEST_F(TtyKeyboardTest, TheDrainOfLateRepliesIsBoundedFromWhenTheyWereAskedFor) {
  TtyKeyboard keyboard(pty.slave(), true, no_terminal_keys(), SignalActions{});
  keyboard.expect_answers(kEveryQuery);
  keyboard.pause(300);  // the program runs; the terminal never answers
  EXPECT_LT(time_of([&] { keyboard.drain_answers(300); }).count(), 150);
}

TEST_F(TtyKeyboardTest, ATerminalThatGoesAwayEndsTheWaitWithStatus1) {
  for (const WaitForKey wait : {WaitForKey::No, WaitForKey::Yes}) {
    PtyPair gone;
    ASSERT_TRUE(gone.ok());
    make_raw(gone.slave());
    TtyKeyboard keyboard(gone.slave(), true, no_terminal_keys(), SignalActions{});
    gone.type("k");
    EXPECT_EQ(keyboard.next_key(WaitForKey::Yes), KeyPress::character('k'));
    gone.close_master();
    try {
      for (int i = 0; i < 1000; ++i) keyboard.next_key(wait);
      ADD_FAILURE() << "the keyboard went on after the terminal had gone";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    // The end of the run does not wait for replies from a terminal that is gone.
    keyboard.expect_answers(kEveryQuery);
    EXPECT_LT(time_of([&] { keyboard.drain_answers(2000); }).count(), 1000);
  }
}

TEST_F(TtyKeyboardTest, AKeyboardThatCannotBeWaitedOnEndsTheProgram) {
  const int fd = dup(pty.slave());
  ASSERT_GE(fd, 0);
  TtyKeyboard keyboard(fd, true, no_terminal_keys(), SignalActions{});
  close(fd);  // poll reports it as not open
  EXPECT_THROW(keyboard.next_key(WaitForKey::Yes), ProgramEnd);
}

}  // namespace
}  // namespace newexp
