#include "platform/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/screen_window.hpp"
#include "platform/signals.hpp"

namespace newexp {
namespace {

constexpr std::string_view kCursorStyleRequest = "\x1bP$q q\x1b\\";
constexpr std::string_view kKeyboardProtocolRequest = "\x1b[?u";
constexpr std::string_view kDeviceAttributesRequest = "\x1b[c";
// Disambiguated keys in the CSI u form (pushed on the terminal's own stack, popped at the end).
constexpr std::string_view kKeyboardProtocolPush = "\x1b[>1u";
constexpr std::string_view kKeyboardProtocolPop = "\x1b[<u";

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The same terminal opened again, for the direction its standard stream lacks.
int reopen(int fd, int flags) {
  const char* name = ttyname(fd);
  if (name == nullptr) return -1;
  return ::open(name, flags | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

TerminalSize screen_size_for(TerminalSize terminal) {
  TerminalSize size;
  size.cols = terminal.cols == 40 ? 40 : 80;
  size.rows = (terminal.rows == 43 || terminal.rows == 50) ? terminal.rows : 25;
  return size;
}

std::unique_ptr<Terminal> Terminal::open(bool stdin_is_tty, bool stdout_is_tty) {
  if (!stdin_is_tty && !stdout_is_tty) return nullptr;
  int output_fd = STDOUT_FILENO;
  int input_fd = STDIN_FILENO;
  bool owns_output = false;
  bool owns_input = false;
  if (!stdout_is_tty) {
    output_fd = reopen(STDIN_FILENO, O_WRONLY);
    owns_output = true;
  }
  if (!stdin_is_tty) {
    input_fd = reopen(STDOUT_FILENO, O_RDONLY);
    owns_input = true;
  }
  if (output_fd < 0) return nullptr;
  termios saved{};
  if (tcgetattr(output_fd, &saved) != 0) {
    if (owns_output) close(output_fd);
    if (owns_input && input_fd >= 0) close(input_fd);
    return nullptr;
  }
  // Unknown terminal: the xterm-compatible sequences, and xterm's key strings where known.
  std::optional<Terminfo> terminfo = Terminfo::load(std::getenv("TERM"), output_fd);
  std::unique_ptr<Terminal> terminal(
      new Terminal(output_fd, input_fd, owns_output, owns_input, saved, std::move(terminfo), locale_is_utf8()));
  terminal->enter_program_mode();
  return terminal;
}

namespace {

TerminalCaps caps_for(const std::optional<Terminfo>& terminfo, bool utf8) {
  if (terminfo) return read_terminal_caps(*terminfo, utf8);
  TerminalCaps caps = TerminalCaps::ansi();
  caps.utf8 = utf8;
  return caps;
}

}  // namespace

Terminal::Terminal(int output_fd, int input_fd, bool owns_output, bool owns_input, const termios& saved,
                   std::optional<Terminfo> terminfo, bool utf8)
    : output_fd_(output_fd),
      input_fd_(input_fd),
      owns_output_(owns_output),
      owns_input_(owns_input),
      saved_mode_(saved),
      terminfo_(std::move(terminfo)),
      caps_utf8_(utf8),
      renderer_(caps_for(terminfo_, utf8)) {
  if (terminfo_) key_sequences_ = terminfo_key_sequences(*terminfo_);
  size_ = size();
}

Terminal::~Terminal() {
  restore(1, 1);
  if (owns_output_) close(output_fd_);
  if (owns_input_ && input_fd_ >= 0) close(input_fd_);
}

// Raw input (every key reaches the program, Ctrl-C and Ctrl-S included; a BREAK on the line still
// raises SIGINT, which is Ctrl-Break), and output without newline translation.
void Terminal::enter_program_mode() {
  termios mode = saved_mode_;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | INLCR | IGNCR | ICRNL | IXON | IXOFF | ISTRIP | PARMRK);
  mode.c_iflag |= BRKINT;
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  tcsetattr(output_fd_, TCSADRAIN, &mode);
  if (keyboard_protocol_on_) write_all(kKeyboardProtocolPush);  // again, after a stop
  arm_emergency_restore();
}

void Terminal::arm_emergency_restore() {
  set_emergency_restore(output_fd_, saved_mode_,
                        keyboard_protocol_off() + renderer_.emergency_finish(reported_cursor_style_));
}

TerminalSize Terminal::size() const {
  winsize ws{};
  if (ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return {ws.ws_row, ws.ws_col};
  return {25, 80};
}

void Terminal::write_all(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t n = write(output_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Terminal::present(const Screen& screen, ScreenChanges changes) {
  const TerminalSize now = size_;
  if (shown_rows(now.rows, now.cols, screen.width(), screen.height()) == 0) {
    show_size_request(screen, now);  // the changes are in the model, drawn in full once it fits
    return;
  }
  if (size_request_shown_) {
    size_request_shown_ = false;
    renderer_.invalidate();
  }
  renderer_.set_terminal_rows(now.rows);
  out_.clear();
  renderer_.render(screen, changes, out_);
  write_all(out_);
}

// The screen does not fit: one line asks for a larger terminal, and the model is drawn again in full
// once it fits (the resize signal brings the program here).
void Terminal::show_size_request(const Screen& screen, TerminalSize now) {
  if (size_request_shown_ && now.rows == request_size_.rows && now.cols == request_size_.cols) return;
  std::string request = "Please enlarge the terminal to " + std::to_string(screen.width()) + "x" +
                        std::to_string(screen.height()) + " (it is " + std::to_string(now.cols) + "x" +
                        std::to_string(now.rows) + ")";
  if (static_cast<int>(request.size()) > now.cols) request.resize(static_cast<std::size_t>(now.cols));
  const TerminalCaps& caps = renderer_.caps();
  const std::string erase = caps.erase_screen.empty() ? caps.move(1, 1) : caps.erase_screen;
  write_all(caps.full_scroll_region(now.rows) + caps.attributes_off + erase + request + caps.cursor_hide);
  size_request_shown_ = true;
  request_size_ = now;
  renderer_.invalidate();
}

void Terminal::send_queries() {
  if (renderer_.caps().linux_console) return;  // no style to ask for: its own sequence resets it
  write_all(std::string(kCursorStyleRequest) + std::string(kKeyboardProtocolRequest) +
            std::string(kDeviceAttributesRequest));
}

void Terminal::enable_keyboard_protocol() {
  if (keyboard_protocol_on_) return;
  keyboard_protocol_on_ = true;
  write_all(kKeyboardProtocolPush);
  arm_emergency_restore();
}

std::string Terminal::keyboard_protocol_off() const {
  return keyboard_protocol_on_ ? std::string(kKeyboardProtocolPop) : std::string();
}

void Terminal::set_reported_cursor_style(int style) {
  reported_cursor_style_ = style;
  arm_emergency_restore();
}

void Terminal::redraw(Screen& screen) {
  size_ = size();
  // Whatever the terminal shows now is replaced, the request to enlarge it too: the shell may have
  // written on it while the program was stopped, or a resize may have cut it.
  size_request_shown_ = false;
  renderer_.invalidate();
  screen.take_changes();  // all of it is drawn again: what changed before is in the cells
  present(screen, ScreenChanges{});
}

void Terminal::resume() {
  restored_ = false;
  enter_program_mode();
}

void Terminal::restore(int row, int col) {
  if (restored_) return;
  restored_ = true;
  clear_emergency_restore();
  write_all(keyboard_protocol_off() + renderer_.finish(row, col, reported_cursor_style_));
  tcsetattr(output_fd_, TCSADRAIN, &saved_mode_);
}

}  // namespace newexp
