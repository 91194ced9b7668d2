// The answers still to come from the terminal: the queries sent at start, in the order sent. An
// answer counts only for a query that was sent and is not answered yet, and terminals answer in the
// order asked, leaving out what they do not know (the device attributes, asked last, come last).
// Whatever else looks like an answer was typed, or pasted, or is a late copy: not an answer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vt/terminal_input.hpp"

namespace newexp {

enum class Query : std::uint8_t {
  CursorStyle,       // DECRQSS for DECSCUSR
  Version,           // XTVERSION
  KeyboardProtocol,  // kitty's CSI ? u
  MetaMode,          // DECRQM for xterm's mode 1036 (Meta sends Esc)
  CursorColour,      // OSC 12 with "?"
  DeviceAttributes,  // DA1, the last
};

class TerminalAnswers {
 public:
  // `query` was sent, after the ones before it.
  void asked(Query query) { open_.push_back(query); }
  // Whether `reply` answers a query still open. It closes that query and the ones sent before it,
  // which the terminal has passed over.
  bool take(const TerminalInput& reply);
  // Some query still has its answer to come.
  bool awaited() const { return !open_.empty(); }
  // Whether `partial`, the start of a sequence, can only be the start of an answer still to come:
  // more than Esc and the introducer (which may also be the Esc key, or Alt with a key), and the
  // beginning of the form of an open query's answer.
  bool may_be_answer(std::string_view partial) const;

 private:
  std::vector<Query> open_;
};

}  // namespace newexp
