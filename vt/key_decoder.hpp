// Terminal input bytes to keys and query replies. Pure: bytes in, events out; time is handed in.
// It puts together the terminal's own key strings, the escape-sequence grammar
// (escape_sequences.hpp) and UTF-8 text (utf8_input.hpp); what a key means on the PC keyboard is
// pc_key_press (pc_key_model.hpp).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vt/terminal_input.hpp"

namespace newexp {

// The bytes that a terminal sends for a key.
struct KeySequence {
  std::string bytes;
  TerminalKey key;
};

class KeyDecoder {
 public:
  KeyDecoder();
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // A sequence that the running terminal sends for a key (from terminfo), consulted before the
  // built-in tables: it wins over their reading of the same bytes, though not over an answer to a
  // query that it begins.
  void add_sequence(std::string_view bytes, TerminalKey key);
  // Whether bytes above 127 are UTF-8 (decoded to the PC character set) or single characters.
  void set_utf8(bool utf8);

  // Appends bytes read from the terminal.
  void feed(std::string_view bytes);
  // The next complete event, or nothing when the bytes so far end in an incomplete sequence.
  std::optional<TerminalInput> next();
  // True while bytes are held that may still be the start of a longer sequence (a lone Esc).
  bool has_partial() const;
  // Those bytes.
  std::string_view partial() const;
  // No byte came within the Esc timeout: the held bytes are taken as they stand.
  void timeout();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace newexp
