// The key sequences that terminfo lists for the running terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/pc_key_model.hpp"
#include "platform/terminfo.hpp"

namespace newexp {

struct KeySequence {
  std::string bytes;
  TerminalKey key;
};

// The terminal's key strings that the built-in tables do not already read as a key, each with its key.
std::vector<KeySequence> terminfo_key_sequences(const Terminfo& terminfo);

}  // namespace newexp
