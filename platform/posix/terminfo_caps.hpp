// The terminal's control sequences as its terminfo entry gives them.
#pragma once

#include "platform/posix/terminfo.hpp"
#include "vt/terminal_caps.hpp"

namespace newexp {

// The sequences that the terminal's terminfo entry gives, formatted through tiparm. `utf8` says whether
// the locale's character set is UTF-8.
TerminalCaps read_terminal_caps(const Terminfo& terminfo, bool utf8);

}  // namespace newexp
