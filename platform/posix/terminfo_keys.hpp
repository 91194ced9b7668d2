// The key sequences that terminfo lists for the running terminal.
#pragma once

#include <vector>

#include "platform/posix/terminfo.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {

// The terminal's key strings that the built-in tables do not already read as a key, each with its key.
std::vector<KeySequence> terminfo_key_sequences(const Terminfo& terminfo);

}  // namespace newexp
