// Terminal input bytes to PC key presses. Pure: bytes in, key presses out; time is handed in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/key_press.hpp"

namespace newexp {

// The terminal's answer to the cursor-style request (DECRQSS for DECSCUSR): the style number.
struct CursorStyleReply {
  int style = 0;
  bool valid = false;  // false when the terminal said it does not know the request
};
// The terminal's answer to the primary device-attributes request.
struct DeviceAttributesReply {};
// The terminal's answer to the keyboard-protocol query (CSI ? u): it can report keys such as
// Ctrl+Pause in the CSI u form.
struct KeyboardProtocolReply {
  int flags = 0;
};

using DecodedEvent = std::variant<KeyPress, CursorStyleReply, DeviceAttributesReply, KeyboardProtocolReply>;

class KeyDecoder {
 public:
  KeyDecoder();
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // A sequence that the running terminal sends for a key (from terminfo), consulted before the
  // built-in tables.
  void add_sequence(std::string_view bytes, KeyPress key);
  // Whether bytes above 127 are UTF-8 (decoded to the PC character set) or single characters.
  void set_utf8(bool utf8);

  // Appends bytes read from the terminal.
  void feed(std::string_view bytes);
  // The next complete event, or nothing when the bytes so far end in an incomplete sequence.
  std::optional<DecodedEvent> next();
  // True while bytes are held that may still be the start of a longer sequence (a lone Esc).
  bool has_partial() const;
  // No byte came within the Esc timeout: the held bytes are taken as they stand.
  void timeout();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace newexp
