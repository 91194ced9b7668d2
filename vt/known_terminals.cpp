#include "vt/known_terminals.hpp"

#include <array>
#include <charconv>

namespace newexp {
namespace {

enum class Mark {
  VersionName,      // the name at the start of the version answer, before "(" or a blank
  Term,             // TERM exactly
  TermPrefix,       // TERM starts so
  Variable,         // the environment variable is set
  VariableAtLeast,  // the variable holds a number at least `least`
  VariableIs,       // the variable holds `value`
};

struct KnownTerminal {
  Mark mark;
  std::string_view name;  // the name in the version answer, TERM, or the variable's name
  std::string_view value = {};
  long least = 0;
};

// Each row with the page that documents the terminal's cursor styles (and, for a version name, its
// version answer).
constexpr std::array<KnownTerminal, 15> kKnownTerminals = {{
    // xterm, since patch 252; it answers "XTerm(patch)":
    // https://invisible-island.net/xterm/ctlseqs/ctlseqs.html (CSI Ps SP q, and CSI > Ps q: XTVERSION)
    {Mark::VersionName, "XTerm"},
    // kitty: programs set its cursor shape, https://sw.kovidgoyal.net/kitty/conf/#opt-kitty.cursor_shape;
    // it answers "kitty(version)" since 0.21.2, https://sw.kovidgoyal.net/kitty/changelog/
    {Mark::VersionName, "kitty"},
    {Mark::Term, "xterm-kitty"},
    // KITTY_WINDOW_ID is set by kitty for its windows: https://sw.kovidgoyal.net/kitty/glossary/
    {Mark::Variable, "KITTY_WINDOW_ID"},
    // foot: "CSI Ps SP q" (DECSCUSR) and "CSI > q" (XTVERSION, "foot(version)") in foot-ctlseqs(7),
    // https://codeberg.org/dnkl/foot/src/branch/master/doc/foot-ctlseqs.7.scd
    {Mark::VersionName, "foot"},
    {Mark::TermPrefix, "foot"},
    // tmux takes the cursor styles of its panes to the outer terminal ("Ss, Se" under TERMINFO
    // EXTENSIONS in tmux(1), https://man.openbsd.org/tmux.1#TERMINFO_EXTENSIONS); it answers
    // "tmux version" (tmux 3.3a does).
    {Mark::VersionName, "tmux"},
    // rxvt-unicode: "ESC [ Ps SP q Set Cursor Style (DECSCUSR)" in urxvt(7),
    // http://pod.tst.eu/http://cvs.schmorp.de/rxvt-unicode/doc/rxvt.7.pod
    {Mark::TermPrefix, "rxvt-unicode"},
    // Alacritty: "CSI SP q" implemented, https://github.com/alacritty/alacritty/blob/master/docs/escape_support.md
    {Mark::TermPrefix, "alacritty"},
    // VTE (GNOME Terminal, xfce4-terminal, ...), since 0.39 (VTE_VERSION 3900):
    // https://bugzilla.gnome.org/show_bug.cgi?id=720821
    {Mark::VariableAtLeast, "VTE_VERSION", {}, 3900},
    // Konsole, since 18.08 (KONSOLE_VERSION 180800): https://bugs.kde.org/show_bug.cgi?id=347323
    {Mark::VariableAtLeast, "KONSOLE_VERSION", {}, 180800},
    // iTerm2 (https://github.com/gnachman/iTerm2/pull/92), Terminal.app, VS Code's terminal and
    // Ghostty, as each names itself in TERM_PROGRAM: https://www.terminfo.dev/cursor/decscusr-cursor-shape
    {Mark::VariableIs, "TERM_PROGRAM", "iTerm.app"},
    {Mark::VariableIs, "TERM_PROGRAM", "Apple_Terminal"},
    {Mark::VariableIs, "TERM_PROGRAM", "vscode"},
    {Mark::VariableIs, "TERM_PROGRAM", "ghostty"},
}};

// The TERM values under which these terminals run programs: xterm's names, which they set themselves,
// and the entries of VTE and Konsole, which their users may choose.
constexpr std::array<std::string_view, 3> kMarkedTermPrefixes = {"xterm", "vte", "konsole"};

bool names_terminal(std::string_view answer, std::string_view name) {
  if (!answer.starts_with(name)) return false;
  return answer.size() == name.size() || answer[name.size()] == '(' || answer[name.size()] == ' ';
}

bool at_least(std::string_view value, long least) {
  long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  return error == std::errc() && end == value.data() + value.size() && number >= least;
}

bool variable_shows(const KnownTerminal& row, const EnvironmentLookup& environment) {
  const std::optional<std::string_view> value = environment(row.name);
  if (!value) return false;
  switch (row.mark) {
    case Mark::Variable: return true;
    case Mark::VariableAtLeast: return at_least(*value, row.least);
    case Mark::VariableIs: return *value == row.value;
    default: return false;
  }
}

}  // namespace

bool version_draws_cursor_styles(std::string_view version_answer) {
  for (const KnownTerminal& row : kKnownTerminals) {
    if (row.mark == Mark::VersionName && names_terminal(version_answer, row.name)) return true;
  }
  return false;
}

bool identity_draws_cursor_styles(std::string_view term, const EnvironmentLookup& environment) {
  bool marked_term = false;
  for (const std::string_view prefix : kMarkedTermPrefixes) marked_term = marked_term || term.starts_with(prefix);
  for (const KnownTerminal& row : kKnownTerminals) {
    switch (row.mark) {
      case Mark::VersionName: break;
      case Mark::Term:
        if (term == row.name) return true;
        break;
      case Mark::TermPrefix:
        if (term.starts_with(row.name)) return true;
        break;
      case Mark::Variable:
      case Mark::VariableAtLeast:
      case Mark::VariableIs:
        if (marked_term && environment && variable_shows(row, environment)) return true;
        break;
    }
  }
  return false;
}

}  // namespace newexp
