// The grammar of what terminals send after Esc: control sequences (CSI), SS3 sequences and control
// strings, read into keys and the answers to the start-up queries. Here a sequence is parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vt/terminal_input.hpp"

namespace newexp {

// The longest sequence (Esc included) worth waiting for; a longer one is taken as typed keys, so the
// bytes held back stay few and a runaway sequence cannot swallow what follows it.
inline constexpr std::size_t kMaxSequence = 256;

// Whether Esc and `c` start a sequence read by scan_escape_sequence.
bool is_sequence_introducer(char c);

// Reads the sequence at the front of `s`, which starts with Esc and an introducer. Typed when a byte
// shows it was typed, not sent, or when it runs longer than kMaxSequence.
Scan scan_escape_sequence(std::string_view s);

// xterm's modifier parameter (1 + the modifier bits) and back; kitty's Caps Lock and Num Lock bits do
// not change the key.
std::uint8_t modifiers_of_parameter(int parameter);
int modifier_parameter(std::uint8_t modifiers);

}  // namespace newexp
