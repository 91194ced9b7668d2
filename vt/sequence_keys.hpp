// The keys that control sequences name, as xterm and its kin, tmux, GNU screen, rxvt, st, kitty and
// the Linux console send them: the built-in tables, read before a terminal's own key strings are
// added (key_decoder.hpp).
#pragma once

#include <optional>
#include <string_view>

#include "console/pc_key_model.hpp"

namespace newexp {

// One key without a PC code of its own, taken whole so that no part of it is read as typed keys.
inline constexpr TerminalKey kUnknownKey = named_key(KeyName::Unknown);

// The key of CSI <params> <final>, its parameters well formed, without a private marker and with no
// intermediate byte but rxvt's Shift final '$'. Nothing for a report that shares a key's form (focus
// in and out, the cursor position) and for a key that gives the PC no key press (kitty's lock and
// modifier keys).
std::optional<TerminalKey> csi_key(std::string_view params, char final);

// The key of SS3 [m] <final>, `modifier_parameter` being m (-1 where there is none).
TerminalKey ss3_key(int modifier_parameter, char final);

// Whether `bytes` are one of the DEC keypad's application codes (SS3 p to y, n, M and the operators
// j k l m o X), which are the keys printed on the keypad on every terminal, whatever a terminfo entry
// calls them.
bool is_keypad_application_code(std::string_view bytes);

}  // namespace newexp
