// The keyboard of a terminal: reads its bytes, decodes them into key presses, and keeps the
// type-ahead queue. A SIGINT joins the queue as Ctrl-Break. A terminal that goes away (its reads end
// or fail, or it cannot be waited on) ends the program with a message on standard error and
// status 1 at the next key asked for.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/io.hpp"
#include "platform/posix/signals.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {

class TtyKeyboard final : public KeySource {
 public:
  // `terminal_keys`: the sequences the terminal's own key list adds to the built-in ones.
  TtyKeyboard(int fd, bool utf8, const std::vector<KeySequence>& terminal_keys, SignalActions actions);

  std::optional<KeyPress> next_key(WaitForKey wait) override;
  void discard_typeahead() override;
  void wait_for_input(int timeout_ms) override;
  void pause(int milliseconds) override;

  // Expects the answers to the queries sent just now; at the end, their late bytes are read first so
  // that they never reach the next program.
  void expect_replies();
  // Reads the late answers until `timeout_ms` after they were asked for: a terminal that has not
  // answered by then costs nothing more.
  void drain_replies(int timeout_ms);
  // While it returns true, no key is handed out: keys typed meanwhile wait in the queue, in order,
  // and a wait for a key goes on reading input and handling signals.
  std::function<bool()> keys_held;
  // Called with the style when the terminal answers the cursor style request.
  std::function<void(int)> on_cursor_style;
  // Called when the terminal says it can report keys in the CSI u form.
  std::function<void()> on_keyboard_protocol;
  // Called with the mode and its state when the terminal answers a private mode request.
  std::function<void(int mode, int value)> on_mode_report;
  // Called with the colour as the terminal wrote it when it answers the cursor colour query.
  std::function<void(std::string_view colour)> on_cursor_colour;
  // Called when the terminal answers the device attributes request, the last of the queries.
  std::function<void()> on_device_attributes;

 private:
  // Reads what has come (waiting up to `timeout_ms`, -1 forever) and decodes it into the queue.
  void pump(int timeout_ms);
  void decode();
  // A key may be handed out now.
  bool key_ready() const;
  // Waits for the rest of a sequence begun, or takes what there is as it stands.
  void settle_partial();
  // The terminal has gone away: a message on standard error, then the program ends.
  [[noreturn]] void end_with_terminal_gone() const;

  int fd_;
  SignalActions actions_;
  KeyDecoder decoder_;
  std::deque<KeyPress> queue_;
  bool replies_pending_ = false;
  std::chrono::steady_clock::time_point replies_asked_;
  // Why the terminal can no longer be read; empty while it can.
  std::string gone_reason_;
};

}  // namespace newexp
