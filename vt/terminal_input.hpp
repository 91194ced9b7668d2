// What the bytes from a terminal are: keys as the terminal names them and the answers to the
// start-up queries, and the outcome of reading one of them from the front of the bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "console/pc_key_model.hpp"

namespace newexp {

// The terminal's answer to the cursor-style request (DECRQSS for DECSCUSR): the style number.
struct CursorStyleReply {
  int style = 0;
  bool valid = false;  // false when the terminal said it does not know the request
};
// The terminal's answer to the primary device-attributes request.
struct DeviceAttributesReply {};
// The terminal's answer to the version request (XTVERSION): its name and version as it wrote them,
// for example "XTerm(379)" or "tmux 3.3a"; printable ASCII only.
struct TerminalVersionReply {
  std::string text;
};
// The terminal's answer to the keyboard-protocol query (CSI ? u): it can report keys such as
// Ctrl+Pause in the CSI u form.
struct KeyboardProtocolReply {
  int flags = 0;
};

// The terminal's answer to a private mode request (DECRQM): the mode's number and its state (0 not
// recognised, 1 set, 2 reset, 3 permanently set, 4 permanently reset).
struct ModeReport {
  int mode = 0;
  int value = 0;
};
// The terminal's answer to the cursor colour query (OSC 12 with "?"): the colour as it wrote it,
// for example "rgb:0000/0000/0000"; printable ASCII only.
struct CursorColourReport {
  std::string text;
};

using TerminalInput = std::variant<TerminalKey, CursorStyleReply, DeviceAttributesReply, KeyboardProtocolReply,
                                   ModeReport, CursorColourReport, TerminalVersionReply>;

// Whether the Esc timeout has passed: then bytes that could still grow into a longer sequence
// stand as they are.
enum class Timeout { NotYet, Passed };

// The outcome of reading the front of the bytes held.
struct Scan {
  enum class Status {
    Complete,   // `length` bytes are `input`, or nothing for the program when `input` is empty
    NeedsMore,  // the bytes so far are the start of something longer
    Typed,      // not a sequence after all: the introducer and what follows it were typed
  };
  Status status = Status::NeedsMore;
  std::size_t length = 0;
  std::optional<TerminalInput> input;

  static Scan needs_more() { return {}; }
  static Scan typed() { return {Status::Typed, 0, std::nullopt}; }
  static Scan complete(std::size_t bytes, std::optional<TerminalInput> what) {
    return {Status::Complete, bytes, std::move(what)};
  }
};

}  // namespace newexp
