// Terminals known to draw the cursor styles of DECSCUSR (CSI Ps SP q) although their terminfo entries
// may not say so (no Ss): by the name they give in the version answer (XTVERSION), by their TERM, or
// by a variable that they set in the environment of the programs they run. The table is in
// known_terminals.cpp, each row with the documentation that supports it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace newexp {

// Whether the terminal that gave this version answer ("XTerm(379)", "tmux 3.3a") draws the styles.
bool version_draws_cursor_styles(std::string_view version_answer);

// A variable of the program's environment: its value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

// Where the terminal gave no version answer: whether its TERM or the environment shows one that draws
// the styles. A variable counts only under a TERM of the xterm, VTE or Konsole kind (xterm*, vte*,
// konsole*), the ones such terminals run programs under: under another TERM (screen*, tmux*, linux,
// or one chosen for another terminal) the variable, inherited, tells of a terminal that is not the one
// written to.
bool identity_draws_cursor_styles(std::string_view term, const EnvironmentLookup& environment);

}  // namespace newexp
