// The key sequences that terminfo lists for the running terminal.
#pragma once

#include "platform/key_decoder.hpp"

namespace newexp {

// Adds the running terminal's key strings (terminfo must already be set up) to the decoder.
void add_terminfo_keys(KeyDecoder& decoder);

}  // namespace newexp
