// The keyboard of the page's terminal: the bytes its widget sends for the keys typed, decoded into
// PC key presses, with the type-ahead queue. The widget speaks xterm's key language; an Esc with
// nothing behind it within 50 ms is the Esc key, as on a Unix terminal.
#pragma once

#include <deque>
#include <string>

#include "console/io.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {

// Where the key bytes come from.
class KeyBytes {
 public:
  virtual ~KeyBytes() = default;
  // The bytes that have come since the last call, at once (empty when none has).
  virtual std::string take() = 0;
  // Returns when bytes have come or `timeout_ms` has passed (-1: no time limit); meanwhile the page
  // goes on (it draws and takes keys). Returning with nothing to take means the time is up.
  virtual void wait(int timeout_ms) = 0;
};

class WebKeyboard final : public KeySource {
 public:
  explicit WebKeyboard(KeyBytes& bytes);

  std::optional<KeyPress> next_key(WaitForKey wait) override;
  void discard_typeahead() override;
  void wait_for_input(int timeout_ms) override;
  void pause(int milliseconds) override;

 private:
  void decode();
  // Decodes what has come into the queue; false when nothing had.
  bool take_bytes();
  // Waits for the rest of a sequence begun, or takes what there is as it stands.
  void settle_partial();

  KeyBytes& bytes_;
  KeyDecoder decoder_;
  std::deque<KeyPress> queue_;
};

}  // namespace newexp
