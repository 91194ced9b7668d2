#include "platform/posix/tty_keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/pc_key_model.hpp"

namespace newexp {
namespace {

// An Esc with nothing behind it for this long is the Esc key, not the start of a sequence.
constexpr int kEscTimeoutMilliseconds = 50;
// The start of an answer still to come waits this long for its rest: the terminal has been asked,
// and over a slow link an answer may come in pieces.
constexpr int kAnswerRestMilliseconds = 500;

// At the end, what has come is read in pieces of 512 bytes, at most this many (a terminal that never
// stops sending cannot hold the program).
constexpr int kMostDrainReads = 128;

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

TtyKeyboard::TtyKeyboard(int fd, bool utf8, const std::vector<KeySequence>& terminal_keys, SignalActions actions)
    : fd_(fd), actions_(std::move(actions)) {
  decoder_.set_utf8(utf8);
  for (const KeySequence& sequence : terminal_keys) decoder_.add_sequence(sequence.bytes, sequence.key);
}

void TtyKeyboard::take_reply(const TerminalInput& reply) {
  if (!answers_.take(reply)) return;
  ++answers_taken_;
  if (const auto* style = std::get_if<CursorStyleReply>(&reply)) {
    if (style->valid && on_cursor_style) on_cursor_style(style->style);
  } else if (const auto* version = std::get_if<TerminalVersionReply>(&reply)) {
    if (on_terminal_version) on_terminal_version(version->text);
  } else if (std::holds_alternative<KeyboardProtocolReply>(reply)) {
    if (on_keyboard_protocol) on_keyboard_protocol();
  } else if (const auto* mode = std::get_if<ModeReport>(&reply)) {
    if (on_mode_report) on_mode_report(mode->mode, mode->value);
  } else if (const auto* colour = std::get_if<CursorColourReport>(&reply)) {
    if (on_cursor_colour) on_cursor_colour(colour->text);
  } else if (std::holds_alternative<DeviceAttributesReply>(reply)) {
    if (on_device_attributes) on_device_attributes();
  }
}

void TtyKeyboard::decode() {
  while (std::optional<TerminalInput> event = decoder_.next()) {
    if (const auto* key = std::get_if<TerminalKey>(&*event)) {
      if (keys_wanted_) queue_.push_back(pc_key_press(*key));
    } else {
      take_reply(*event);
    }
  }
}

bool TtyKeyboard::read_terminal() {
  char buffer[512];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    gone_reason_ = "the terminal has gone away";  // hung up, or a read error
  }
  decode();
  return n > 0;
}

void TtyKeyboard::read_ready() {
  if (gone_reason_.empty()) read_terminal();
}

bool TtyKeyboard::pump(int timeout_ms) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  const bool reading = fd_ >= 0 && gone_reason_.empty();
  const nfds_t count = reading ? 2 : 1;
  pollfd* watched = reading ? fds : fds + 1;
  const int ready = poll(watched, count, timeout_ms);
  if (ready < 0 && errno != EINTR && errno != EAGAIN) {
    if (reading) gone_reason_ = std::string("cannot wait for the keyboard: ") + std::strerror(errno);
    return false;
  }
  if (handle_signals(actions_)) queue_.push_back(KeyPress::ctrl_break());
  if (reading && (fds[0].revents & POLLNVAL) != 0) {
    gone_reason_ = "cannot wait for the keyboard: it is not open";
  } else if (reading && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    return read_terminal();
  }
  return false;
}

bool TtyKeyboard::key_ready() const { return !queue_.empty() && !(keys_held && keys_held()); }

bool TtyKeyboard::holds_answer_start() const {
  return decoder_.has_partial() && answers_.may_be_answer(decoder_.partial());
}

// The rest of a sequence comes at once, or what there is stands alone. An answer's start waits
// longer, and each answer taken starts the wait again: over a slow link the answers trickle in, and
// one cut short would be typed.
void TtyKeyboard::settle_partial(bool for_key) {
  auto start = Clock::now();
  const auto settled = [&] { return (for_key && key_ready()) || !decoder_.has_partial() || !gone_reason_.empty(); };
  while (!settled()) {
    const int bound = holds_answer_start() ? kAnswerRestMilliseconds : kEscTimeoutMilliseconds;
    const auto deadline = start + std::chrono::milliseconds(bound);
    if (remaining_ms(deadline) == 0) break;
    const int taken = answers_taken_;
    pump(remaining_ms(deadline));
    if (answers_taken_ != taken) start = Clock::now();
  }
  if (!(for_key && key_ready()) && decoder_.has_partial()) {
    decoder_.timeout();
    decode();
  }
}

void TtyKeyboard::end_with_terminal_gone() const {
  std::fprintf(stderr, "newexp: %s\n", gone_reason_.c_str());
  throw ProgramEnd{1};
}

std::optional<KeyPress> TtyKeyboard::next_key(WaitForKey wait) {
  pump(0);
  while (!key_ready()) {
    if (decoder_.has_partial()) {
      settle_partial();
      continue;
    }
    if (!gone_reason_.empty()) end_with_terminal_gone();
    if (wait == WaitForKey::No) return std::nullopt;
    pump(-1);
  }
  const KeyPress key = queue_.front();
  queue_.pop_front();
  return key;
}

// The start of an answer is no type-ahead: it stays for its rest.
void TtyKeyboard::discard_typeahead() {
  pump(0);
  if (decoder_.has_partial() && !holds_answer_start()) {
    decoder_.timeout();
    decode();
  }
  queue_.clear();
}

void TtyKeyboard::wait_for_input(int timeout_ms) {
  if (key_ready() || !gone_reason_.empty()) return;
  pump(timeout_ms);
}

void TtyKeyboard::pause(int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (gone_reason_.empty() && remaining_ms(deadline) > 0) pump(remaining_ms(deadline));
}

void TtyKeyboard::expect_answers(const std::vector<Query>& queries) {
  for (const Query query : queries) answers_.asked(query);
  answers_asked_ = Clock::now();
}

// What the terminal has sent is read however late the end comes, and an answer begun is waited for;
// once no answer is awaited, the terminal's input is left alone: what is typed there now is for the
// program that comes next.
void TtyKeyboard::drain_answers(int timeout_ms) {
  const auto deadline = answers_asked_ + std::chrono::milliseconds(timeout_ms);
  for (int reads = 0; reads < kMostDrainReads && gone_reason_.empty(); ++reads) {
    if (holds_answer_start()) settle_partial(false);
    if (!answers_.awaited()) return;
    if (!pump(remaining_ms(deadline)) && remaining_ms(deadline) == 0) return;
  }
}

}  // namespace newexp
