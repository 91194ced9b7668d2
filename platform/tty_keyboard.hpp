// The keyboard of a terminal: reads its bytes, decodes them into key presses, and keeps the
// type-ahead queue. A SIGINT joins the queue as Ctrl-Break.
#pragma once

#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "console/io.hpp"
#include "platform/key_decoder.hpp"
#include "platform/signals.hpp"

namespace newexp {

class TtyKeyboard final : public KeySource {
 public:
  // `terminal_keys`: the sequences the terminal's own key list adds to the built-in ones.
  TtyKeyboard(int fd, bool utf8, const std::vector<KeySequence>& terminal_keys, SignalActions actions);

  std::optional<KeyPress> next_key(WaitForKey wait) override;
  void discard_typeahead() override;
  void wait_for_input(int timeout_ms) override;
  void pause(int milliseconds) override;

  // Expects the answers to the start-up queries; at the end, their late bytes are read first so that
  // they never reach the next program.
  void expect_replies() { replies_pending_ = true; }
  void drain_replies(int timeout_ms);
  // Called with the style when the terminal answers the cursor style request.
  std::function<void(int)> on_cursor_style;
  // Called when the terminal says it can report keys in the CSI u form.
  std::function<void()> on_keyboard_protocol;
  // Called with the mode and its state when the terminal answers a private mode request.
  std::function<void(int mode, int value)> on_mode_report;
  // Called with the colour as the terminal wrote it when it answers the cursor colour query.
  std::function<void(std::string_view colour)> on_cursor_colour;

 private:
  // Reads what has come (waiting up to `timeout_ms`, -1 forever) and decodes it into the queue.
  void pump(int timeout_ms);
  void decode();

  int fd_;
  SignalActions actions_;
  KeyDecoder decoder_;
  std::deque<KeyPress> queue_;
  bool replies_pending_ = false;
  bool eof_ = false;
};

}  // namespace newexp
