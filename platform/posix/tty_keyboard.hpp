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
#include "vt/terminal_answers.hpp"

namespace newexp {

class TtyKeyboard final : public KeySource {
 public:
  // `terminal_keys`: the sequences the terminal's own key list adds to the built-in ones.
  TtyKeyboard(int fd, bool utf8, const std::vector<KeySequence>& terminal_keys, SignalActions actions);

  std::optional<KeyPress> next_key(WaitForKey wait) override;
  void discard_typeahead() override;
  void wait_for_input(int timeout_ms) override;
  void pause(int milliseconds) override;

  // Expects the answers to the queries sent just now, in that order; at the end, their late bytes are
  // read first so that they never reach the next program.
  void expect_answers(const std::vector<Query>& queries);
  // Reads the late answers until `timeout_ms` after they were asked for: a terminal that has not
  // answered by then costs nothing more. What has come is read in any case, and an answer begun is
  // waited for; once none is awaited, nothing more is read.
  void drain_answers(int timeout_ms);
  // Only the answers are wanted, not the keys: the keys come from elsewhere (a redirected standard
  // input) and what is typed on the terminal is dropped.
  void take_answers_only() { keys_wanted_ = false; }
  // The terminal's input, to wait on elsewhere; read_ready() reads what it holds once it is ready,
  // without handling signals (whoever waits handles them).
  int fd() const { return gone_reason_.empty() ? fd_ : -1; }
  void read_ready();
  // While it returns true, no key is handed out: keys typed meanwhile wait in the queue, in order,
  // and a wait for a key goes on reading input and handling signals.
  std::function<bool()> keys_held;
  // Called with the style when the terminal answers the cursor style request.
  std::function<void(int)> on_cursor_style;
  // Called with the terminal's name and version when it answers the version request.
  std::function<void(std::string_view version)> on_terminal_version;
  // Called when the terminal says it can report keys in the CSI u form.
  std::function<void()> on_keyboard_protocol;
  // Called with the mode and its state when the terminal answers a private mode request.
  std::function<void(int mode, int value)> on_mode_report;
  // Called with the colour as the terminal wrote it when it answers the cursor colour query.
  std::function<void(std::string_view colour)> on_cursor_colour;
  // Called when the terminal answers the device attributes request, the last of the queries.
  std::function<void()> on_device_attributes;

 private:
  // Reads what has come (waiting up to `timeout_ms`, -1 forever) and decodes it into the queue; true
  // when bytes were read.
  bool pump(int timeout_ms);
  // Reads once from the terminal, which has something to read; true when bytes were read.
  bool read_terminal();
  void decode();
  // A reply from the terminal: the answer to a query still open goes to its callback; anything else
  // that looks like an answer was typed, and is no key.
  void take_reply(const TerminalInput& reply);
  // A key may be handed out now.
  bool key_ready() const;
  // The bytes held can only be the start of an answer still to come.
  bool holds_answer_start() const;
  // Waits for the rest of a sequence begun, or takes what there is as it stands. With `for_key`, it
  // also ends once a key is ready.
  void settle_partial(bool for_key = true);
  // The terminal has gone away: a message on standard error, then the program ends.
  [[noreturn]] void end_with_terminal_gone() const;

  int fd_;
  SignalActions actions_;
  KeyDecoder decoder_;
  std::deque<KeyPress> queue_;
  bool keys_wanted_ = true;
  TerminalAnswers answers_;
  int answers_taken_ = 0;  // counts the answers, so that a wait can tell that one came
  std::chrono::steady_clock::time_point answers_asked_;
  // Why the terminal can no longer be read; empty while it can.
  std::string gone_reason_;
};

}  // namespace newexp
