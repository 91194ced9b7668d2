#include "platform/posix/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/posix/signals.hpp"
#include "platform/posix/terminfo_caps.hpp"
#include "vt/cursor_colour.hpp"
#include "vt/known_terminals.hpp"
#include "vt/screen_window.hpp"

namespace newexp {
namespace {

constexpr std::string_view kCursorStyleRequest = "\x1bP$q q\x1b\\";
// The terminal's name and version (XTVERSION), which tells whether it draws the cursor styles.
constexpr std::string_view kVersionRequest = "\x1b[>0q";
constexpr std::string_view kKeyboardProtocolRequest = "\x1b[?u";
constexpr std::string_view kDeviceAttributesRequest = "\x1b[c";
// Disambiguated keys in the CSI u form (pushed on the terminal's own stack, popped at the end).
constexpr std::string_view kKeyboardProtocolPush = "\x1b[>5u";
constexpr std::string_view kKeyboardProtocolPop = "\x1b[<u";
// xterm's metaSendsEscape: Alt+key as Esc and the key, as the PC's Alt keys are told apart, instead
// of the key with its eighth bit set (a letter such as "á").
constexpr int kMetaSendsEscapeMode = 1036;
constexpr int kModeReset = 2;
constexpr std::string_view kMetaSendsEscapeRequest = "\x1b[?1036$p";
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036l";

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The program's process group has the terminal, or no job control stands in the way (it is not the
// controlling terminal).
bool in_foreground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

// Taking the terminal from the background stops the program, as the system would at the change of
// its mode; but here no signal is held, so that a kill of the stopped job ends it. Where stops are
// ignored or not carried out, the change is made from the background as the system allows it.
bool take_foreground(int fd) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts && !in_foreground(fd); ++attempt) raise(SIGTTOU);
  return in_foreground(fd);
}

// The name of the locale the environment asks for: the first of LC_ALL, LC_CTYPE and LANG that is set.
std::string_view locale_asked_for() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool names_utf8(std::string_view locale) {
  std::string upper(locale);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

// The locale's character set; where the locale asked for could not be set (a static program cannot
// load another C library's locale files) and the C locale stands in for it, the name asked for.
bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return true;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const bool c_locale = current == nullptr || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0;
  return c_locale && names_utf8(locale_asked_for());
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
  const auto give_up = [&](const std::string& why) {
    if (owns_output) close(output_fd);
    if (owns_input && input_fd >= 0) close(input_fd);
    throw TerminalUnusable(why);
  };
  termios saved{};
  if (tcgetattr(output_fd, &saved) != 0) give_up(system_error("cannot read the terminal's mode"));
  // Unknown terminal: the xterm-compatible sequences, and xterm's key strings where known.
  std::optional<Terminfo> terminfo = Terminfo::load(std::getenv("TERM"), output_fd);
  if (terminfo && !read_terminal_caps(*terminfo, false).can_address_cursor) {
    give_up("the terminal (TERM=" + terminfo->name() +
            ") cannot position the cursor; run newexp in a terminal that can, or redirect both its standard "
            "input and its standard output");
  }
  std::unique_ptr<Terminal> terminal(
      new Terminal(output_fd, input_fd, owns_output, owns_input, saved, std::move(terminfo), locale_is_utf8()));
  take_foreground(output_fd);
  terminal->enter_program_mode(true);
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
  if (in_program_mode_) restore(1, 1);
  if (owns_output_) close(output_fd_);
  if (owns_input_ && input_fd_ >= 0) close(input_fd_);
}

// Raw input (every key reaches the program, Ctrl-C and Ctrl-S included; a BREAK on the line still
// raises SIGINT, which is Ctrl-Break), and output without newline translation.
void Terminal::enter_program_mode(bool at_start) {
  termios mode = saved_mode_;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | INLCR | IGNCR | ICRNL | IXON | IXOFF | ISTRIP | PARMRK);
  mode.c_iflag |= BRKINT;
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  // Nothing may come between a change and the restore armed for it. The mode is set at once, not
  // after a drain: what was written before has been processed already, and a terminal that does not
  // read would hold the program here with its signals held.
  SignalHold hold;
  clear_emergency_restore();  // nothing armed yet, or disarmed by the stop that put the terminal back
  if (tcsetattr(output_fd_, TCSANOW, &mode) != 0) {
    const std::string why = system_error("cannot set the terminal's mode");
    if (at_start) throw TerminalUnusable(why);  // nothing has changed
    std::fprintf(stderr, "newexp: %s\n", why.c_str());
    broken_ = true;
    throw ProgramEnd{1};
  }
  in_program_mode_ = true;
  restored_ = false;
  set_.clear();
  set_wanted_modes();
}

// Held from the background too: a mode is either set with its restore armed, or not set at all.
void Terminal::set_wanted_modes() {
  SignalHold hold(true);
  if (terminal_put_back_by_signal()) in_program_mode_ = false;  // until the continue takes it again
  if (!in_program_mode_ || restored_) return;
  const TerminalCaps& caps = renderer_.caps();
  std::string on;
  const auto set = [&](Mode mode, bool wanted, std::string_view bytes) {
    if (!wanted || std::find(set_.begin(), set_.end(), mode) != set_.end()) return;
    on += bytes;
    set_.push_back(mode);
  };
  set(Mode::KeypadTransmit, !caps.keypad_transmit_on.empty(), caps.keypad_transmit_on);
  set(Mode::MetaSendsEscape, meta_sends_escape_wanted_, kMetaSendsEscapeOn);
  set(Mode::CursorColour, !cursor_colour_back_.empty(), kCursorColourLightGrey);
  set(Mode::KeyboardProtocol, keyboard_protocol_wanted_, kKeyboardProtocolPush);
  write_all(on);
  arm_emergency_restore();
}

void Terminal::arm_emergency_restore() {
  set_emergency_restore(output_fd_, saved_mode_, modes_off() + renderer_.emergency_finish(reported_cursor_style_));
}

std::string Terminal::modes_off() const {
  std::string off;
  for (auto mode = set_.rbegin(); mode != set_.rend(); ++mode) {
    switch (*mode) {
      case Mode::KeypadTransmit: off += renderer_.caps().keypad_transmit_off; break;
      case Mode::MetaSendsEscape: off += kMetaSendsEscapeOff; break;
      case Mode::CursorColour: off += cursor_colour_back_; break;
      case Mode::KeyboardProtocol: off += kKeyboardProtocolPop; break;
    }
  }
  return off;
}

TerminalSize Terminal::size() const {
  winsize ws{};
  if (ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return {ws.ws_row, ws.ws_col};
  return {25, 80};
}

// A terminal that cannot be written to ends the program: the first failure says so.
void Terminal::write_all(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t n = write(output_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      std::fprintf(stderr, "newexp: %s\n", system_error("cannot write to the terminal").c_str());
      broken_ = true;
      throw ProgramEnd{1};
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
  renderer_.set_terminal_size(now.rows, now.cols);
  out_.clear();
  renderer_.render(screen, changes, out_);
  write_all(out_);
}

// The screen does not fit: the terminal is asked to grow to the least size that shows it, and the model
// is drawn again in full once it does (the resize signal brings the program here).
void Terminal::show_size_request(const Screen& screen, TerminalSize now) {
  if (size_request_shown_ && now.rows == request_size_.rows && now.cols == request_size_.cols) return;
  const TerminalCaps& caps = renderer_.caps();
  const bool wraps_at_once = caps.auto_margin && !caps.pending_wrap;
  std::string request;
  const std::vector<std::string> lines =
      size_request_lines(screen.width(), screen.height(), now.rows, now.cols, !wraps_at_once);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) request += caps.move(static_cast<int>(i) + 1, 1);
    request += lines[i];
  }
  const std::string erase = caps.erase_screen.empty() ? caps.move(1, 1) : caps.erase_screen;
  write_all(caps.full_scroll_region(now.rows) + caps.attributes_off + erase + request + caps.cursor_hide);
  size_request_shown_ = true;
  request_size_ = now;
  renderer_.invalidate();
}

// The queries and the modes set from their answers are in the ANSI language of xterm and its kin: a
// terminal whose entry addresses the cursor otherwise (a VT52) is not asked.
bool Terminal::speaks_ansi() const { return renderer_.caps().cup_format == ansi_format::kCursorAddress; }

namespace {

std::string_view query_bytes(Query query) {
  switch (query) {
    case Query::CursorStyle: return kCursorStyleRequest;
    case Query::Version: return kVersionRequest;
    case Query::KeyboardProtocol: return kKeyboardProtocolRequest;
    case Query::MetaMode: return kMetaSendsEscapeRequest;
    case Query::CursorColour: return kCursorColourRequest;
    case Query::DeviceAttributes: return kDeviceAttributesRequest;
  }
  return {};
}

std::optional<std::string_view> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// What puts the cursor colour back on the terminal that TERM names.
std::string colour_reset_for_term() {
  return std::string(cursor_colour_reset(environment_variable("TERM").value_or("")));
}

}  // namespace

// The keyboard protocol and the Meta mode change only what keys send: where the keys are not read,
// they are not asked about (and so never set).
std::vector<Query> Terminal::send_queries(bool keys_read) {
  if (renderer_.caps().linux_console) return {};  // no style to ask for: its own sequence resets it
  if (!speaks_ansi()) return {};
  std::vector<Query> asked = {Query::CursorStyle, Query::Version};
  if (keys_read) asked.insert(asked.end(), {Query::KeyboardProtocol, Query::MetaMode});
  asked.insert(asked.end(), {Query::CursorColour, Query::DeviceAttributes});
  std::string bytes;
  for (const Query query : asked) bytes += query_bytes(query);
  write_all(bytes);
  return asked;
}

// Terminfo first: an entry with cursor styles (Ss) is used as it is, and the Linux console has its
// own. Otherwise the terminal's own answer or its known identity adds them, in the ANSI form.
bool Terminal::learn_cursor_styles() {
  const TerminalCaps& caps = renderer_.caps();
  if (caps.linux_console || !caps.cursor_style_format.empty()) return false;
  renderer_.enable_cursor_styles();
  return true;
}

// A valid answer to the cursor style request proves the styles.
bool Terminal::take_cursor_style(int style) {
  reported_cursor_style_ = style;
  const bool learned = learn_cursor_styles();
  set_wanted_modes();  // the restore armed again, with this style
  return learned;
}

bool Terminal::take_terminal_version(std::string_view version) {
  version_answered_ = true;
  if (!version_draws_cursor_styles(version)) return false;
  const bool learned = learn_cursor_styles();
  set_wanted_modes();
  return learned;
}

void Terminal::enable_keyboard_protocol() {
  keyboard_protocol_wanted_ = true;
  set_wanted_modes();
}

// Where Meta sets the eighth bit (xterm's default), Meta is sent as Esc while the program runs; a
// terminal that has it set already, or has no such mode, is left alone.
void Terminal::take_mode_report(int mode, int value) {
  if (mode != kMetaSendsEscapeMode || value != kModeReset || meta_sends_escape_wanted_) return;
  meta_sends_escape_wanted_ = true;
  set_wanted_modes();
}

// The terminal's own colour is put back with OSC 112, not with the colour reported: a terminal may
// report another colour than the one it draws by default (Alacritty answers black and draws light
// grey). Only an entry that shows no OSC 112 gets the reported colour back.
void Terminal::take_cursor_colour(std::string_view colour) {
  if (cursor_colour_answered_ || device_attributes_answered_) return;
  cursor_colour_answered_ = true;
  if (is_light_grey(colour)) return;
  cursor_colour_back_ = renderer_.caps().cursor_colour_reset ? colour_reset_for_term() : cursor_colour_setting(colour);
  set_wanted_modes();
}

// A terminal that answers its other queries but not the cursor colour one (urxvt) may draw the
// cursor in its foreground colour, black by default: it gets the light grey too, and its own
// colour back at the end. A terminal that answers nothing is left alone. Where the terminal gave no
// version answer, its TERM and the environment may show that it draws the cursor styles.
bool Terminal::take_device_attributes() {
  if (device_attributes_answered_) return false;
  device_attributes_answered_ = true;
  bool learned = false;
  if (!version_answered_) {
    const char* term = std::getenv("TERM");
    if (identity_draws_cursor_styles(term != nullptr ? term : "", environment_variable)) {
      learned = learn_cursor_styles();
    }
  }
  if (!cursor_colour_answered_ && speaks_ansi()) cursor_colour_back_ = colour_reset_for_term();
  set_wanted_modes();
  return learned;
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

// A continue after a stop that put the terminal back takes it again; any other continue (a stray
// SIGCONT, a stop that was not carried out) finds the program's mode still set and changes nothing.
// Continued in the background, the program leaves the terminal to the shell until the continue
// that brings it to the foreground.
bool Terminal::resume() {
  if (terminal_put_back_by_signal()) in_program_mode_ = false;
  if (restored_) return false;
  if (!in_program_mode_ && take_foreground(output_fd_)) enter_program_mode(false);
  return in_program_mode_;
}

// Held from the background too: the terminal is put back even from a background job, as shells do.
// The writes are bounded, so that a terminal that does not read cannot hold the program at its end.
bool Terminal::restore(int row, int col) {
  if (restored_ || !in_program_mode_) return true;
  SignalHold hold(true);
  clear_emergency_restore();
  restored_ = true;
  in_program_mode_ = false;
  const std::string bytes = modes_off() + renderer_.finish(row, col, reported_cursor_style_);
  set_.clear();
  bool put_back = true;
  errno = 0;
  if (!broken_ && !write_to_terminal_bounded(output_fd_, bytes)) {
    std::fprintf(stderr, "newexp: cannot write to the terminal: %s\n",
                 errno != 0 ? std::strerror(errno) : "it takes nothing more");
    put_back = false;
  }
  if (tcsetattr(output_fd_, TCSANOW, &saved_mode_) != 0) {
    std::fprintf(stderr, "newexp: %s\n", system_error("cannot put the terminal's mode back").c_str());
    put_back = false;
  }
  return put_back;
}

}  // namespace newexp
