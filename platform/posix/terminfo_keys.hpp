// The key sequences that terminfo lists for the running terminal.
#pragma once

#include <vector>

#include "platform/posix/terminfo.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {

// The terminal's key strings, each with its key, to be read before the built-in tables: the entry's
// own strings win over them for the keys it lists.
std::vector<KeySequence> terminfo_key_sequences(const Terminfo& terminfo);

}  // namespace newexp
