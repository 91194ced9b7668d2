#include "platform/web/web_keyboard.hpp"

#include <chrono>
#include <variant>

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

WebKeyboard::WebKeyboard(KeyBytes& bytes) : bytes_(bytes) { decoder_.set_utf8(true); }

// The widget is sent no query, so only keys come.
void WebKeyboard::decode() {
  while (std::optional<TerminalInput> event = decoder_.next()) {
    if (const auto* key = std::get_if<TerminalKey>(&*event)) queue_.push_back(pc_key_press(*key));
  }
}

bool WebKeyboard::take_bytes() {
  const std::string bytes = bytes_.take();
  if (bytes.empty()) return false;
  decoder_.feed(bytes);
  decode();
  return true;
}

void WebKeyboard::settle_partial() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kEscTimeoutMilliseconds);
  while (queue_.empty() && decoder_.has_partial() && remaining_ms(deadline) > 0) {
    bytes_.wait(remaining_ms(deadline));
    if (!take_bytes()) break;  // the time is up
  }
  if (queue_.empty() && decoder_.has_partial()) {
    decoder_.timeout();
    decode();
  }
}

std::optional<KeyPress> WebKeyboard::next_key(WaitForKey wait) {
  take_bytes();
  while (queue_.empty()) {
    if (decoder_.has_partial()) {
      settle_partial();
      continue;
    }
    if (wait == WaitForKey::No) return std::nullopt;
    bytes_.wait(-1);
    take_bytes();
  }
  const KeyPress key = queue_.front();
  queue_.pop_front();
  return key;
}

void WebKeyboard::discard_typeahead() {
  take_bytes();
  if (decoder_.has_partial()) {
    decoder_.timeout();
    decode();
  }
  queue_.clear();
}

void WebKeyboard::wait_for_input(int timeout_ms) {
  if (take_bytes() || !queue_.empty()) return;
  bytes_.wait(timeout_ms);
}

// Keys typed during the pause wait in the queue.
void WebKeyboard::pause(int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (remaining_ms(deadline) > 0) {
    bytes_.wait(remaining_ms(deadline));
    if (!take_bytes()) break;  // the time is up
  }
}

}  // namespace newexp
