// The grammar of what terminals send after Esc: control sequences (CSI), SS3 sequences and control
// strings. Here a sequence is parsed; what it means is in sequence_keys.hpp (keys) and
// answer_sequences.hpp (the answers to the start-up queries), its parameters in sequence_parameters.hpp.
#pragma once

#include <cstddef>
#include <string_view>

#include "vt/sequence_parameters.hpp"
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

}  // namespace newexp
