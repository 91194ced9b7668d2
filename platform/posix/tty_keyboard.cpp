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

void TtyKeyboard::decode() {
  while (std::optional<TerminalInput> event = decoder_.next()) {
    if (const auto* key = std::get_if<TerminalKey>(&*event)) {
      queue_.push_back(pc_key_press(*key));
    } else if (const auto* style = std::get_if<CursorStyleReply>(&*event)) {
      if (style->valid && on_cursor_style) on_cursor_style(style->style);
    } else if (std::holds_alternative<KeyboardProtocolReply>(*event)) {
      if (on_keyboard_protocol) on_keyboard_protocol();
    } else if (const auto* mode = std::get_if<ModeReport>(&*event)) {
      if (on_mode_report) on_mode_report(mode->mode, mode->value);
    } else if (const auto* colour = std::get_if<CursorColourReport>(&*event)) {
      if (on_cursor_colour) on_cursor_colour(colour->text);
    } else if (std::holds_alternative<DeviceAttributesReply>(*event)) {
      replies_pending_ = false;  // the device attributes come last
      if (on_device_attributes) on_device_attributes();
    }
  }
}

void TtyKeyboard::pump(int timeout_ms) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  const bool reading = fd_ >= 0 && gone_reason_.empty();
  const nfds_t count = reading ? 2 : 1;
  pollfd* watched = reading ? fds : fds + 1;
  const int ready = poll(watched, count, timeout_ms);
  if (ready < 0 && errno != EINTR && errno != EAGAIN) {
    if (reading) gone_reason_ = std::string("cannot wait for the keyboard: ") + std::strerror(errno);
    return;
  }
  if (handle_signals(actions_)) queue_.push_back(KeyPress::ctrl_break());
  if (reading && (fds[0].revents & POLLNVAL) != 0) {
    gone_reason_ = "cannot wait for the keyboard: it is not open";
  } else if (reading && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    char buffer[512];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      gone_reason_ = "the terminal has gone away";  // hung up, or a read error
    }
  }
  decode();
}

bool TtyKeyboard::key_ready() const { return !queue_.empty() && !(keys_held && keys_held()); }

void TtyKeyboard::settle_partial() {
  // The rest of a sequence comes at once, or what there is stands alone.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kEscTimeoutMilliseconds);
  while (!key_ready() && decoder_.has_partial() && gone_reason_.empty() && remaining_ms(deadline) > 0) {
    pump(remaining_ms(deadline));
  }
  if (!key_ready() && decoder_.has_partial()) {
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

void TtyKeyboard::discard_typeahead() {
  pump(0);
  if (decoder_.has_partial()) {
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

void TtyKeyboard::expect_replies() {
  replies_pending_ = true;
  replies_asked_ = Clock::now();
}

void TtyKeyboard::drain_replies(int timeout_ms) {
  const auto deadline = replies_asked_ + std::chrono::milliseconds(timeout_ms);
  while (replies_pending_ && gone_reason_.empty() && remaining_ms(deadline) > 0) pump(remaining_ms(deadline));
}

}  // namespace newexp
