// Terminal bytes in random pieces, with Esc timeouts at random points.
//
// Input: one flags byte (bit 0: UTF-8, bit 1: add a few terminal key strings), then pieces, each a
// control byte (low four bits: the piece's length; bit 4: a timeout after it) and that many bytes.
//
// Checked: every key press is valid; a cursor colour is printable text; the bytes are all used up after a final
// timeout; no key comes from nothing (at most one event per byte); and without timeouts the pieces decode exactly as
// the same bytes fed at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vt/key_decoder.hpp"

namespace {

using newexp::KeyDecoder;
using newexp::KeyName;
using newexp::KeyPress;
using newexp::named_key;
using newexp::TerminalInput;
using newexp::TerminalKey;

void check(bool condition) {
  if (!condition) std::abort();
}

bool is_key_code(std::uint8_t code) {
  return code == 3 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
         (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || (code >= 71 && code <= 73) || code == 75 ||
         code == 77 || (code >= 79 && code <= 140);
}

void check_key(const KeyPress& key) {
  switch (key.kind) {
    case KeyPress::Kind::Character: check(key.code >= 1); break;
    case KeyPress::Kind::Extended: check(is_key_code(key.code)); break;
    case KeyPress::Kind::Break:
    case KeyPress::Kind::Unrecognised: check(key.code == 0); break;
  }
}

std::string text(const TerminalInput& event) {
  if (const auto* terminal_key = std::get_if<TerminalKey>(&event)) {
    const KeyPress key = newexp::pc_key_press(*terminal_key);
    check_key(key);
    return {'k', static_cast<char>(key.kind), static_cast<char>(key.code)};
  }
  if (const auto* style = std::get_if<newexp::CursorStyleReply>(&event)) {
    return "s" + std::to_string(style->style) + (style->valid ? "v" : "i");
  }
  if (const auto* mode = std::get_if<newexp::ModeReport>(&event)) {
    return "m" + std::to_string(mode->mode) + ";" + std::to_string(mode->value);
  }
  if (const auto* colour = std::get_if<newexp::CursorColourReport>(&event)) {
    // The colour goes back to the terminal: printable ASCII only, never empty.
    check(!colour->text.empty());
    for (const char c : colour->text) check(c >= 0x20 && c <= 0x7E);
    return "c" + colour->text;
  }
  return "d";
}

void drain(KeyDecoder& decoder, std::vector<std::string>& out) {
  while (const auto event = decoder.next()) out.push_back(text(*event));
}

void set_up(KeyDecoder& decoder, std::uint8_t flags) {
  decoder.set_utf8((flags & 1) != 0);
  if (flags & 2) {
    decoder.add_sequence("\x1b\t", named_key(KeyName::Tab, newexp::modifier::Shift));
    decoder.add_sequence("\x1b[99~", named_key(KeyName::End));
    decoder.add_sequence("\x1b-5", named_key(KeyName::F5));
    // Entry strings that the built-in tables read otherwise or that begin an answer or a longer sequence:
    // xterm-hp's Del (the start of DCS), vt52's Up (Alt-Shift-A), the start of CSI and mlterm2's kUP.
    decoder.add_sequence("\x1bP", named_key(KeyName::Del));
    decoder.add_sequence("\x1b\x41", named_key(KeyName::Up));
    decoder.add_sequence("\x1b[", named_key(KeyName::Down, newexp::modifier::Shift));
    decoder.add_sequence("\x1bO1;2A", named_key(KeyName::Up, newexp::modifier::Shift));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  KeyDecoder timed, pieces, whole;
  set_up(timed, flags);
  set_up(pieces, flags);
  set_up(whole, flags);

  std::vector<std::string> timed_events, piece_events, whole_events;
  std::string all;
  bool any_timeout = false;
  for (std::size_t at = 1; at < size;) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x0F, size - at);
    const std::string_view piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    all.append(piece);
    timed.feed(piece);
    pieces.feed(piece);
    drain(timed, timed_events);
    drain(pieces, piece_events);
    if (control & 0x10) {
      any_timeout = true;
      timed.timeout();
      check(!timed.has_partial());
      drain(timed, timed_events);
    }
  }
  whole.feed(all);
  for (KeyDecoder* decoder : {&timed, &pieces, &whole}) decoder->timeout();
  drain(timed, timed_events);
  drain(pieces, piece_events);
  drain(whole, whole_events);

  for (KeyDecoder* decoder : {&timed, &pieces, &whole}) {
    check(!decoder->has_partial());
    check(!decoder->next().has_value());
  }
  check(timed_events.size() <= all.size());
  check(piece_events == whole_events);
  if (!any_timeout) check(timed_events == whole_events);
  return 0;
}
