// What the terminal's answers to the program's queries say, read from the sequences that carry them:
// the cursor style, the terminal's name and version, the cursor colour, a private mode, the keyboard
// protocol and the device attributes. Nothing where a sequence of the form is not one of them.
#pragma once

#include <optional>
#include <string_view>

#include "vt/terminal_input.hpp"

namespace newexp {

// CSI <marker> <params> <final>, `params` starting with its private marker (< = > ?), the sequence
// well formed: the device attributes (? ... c) or the keyboard protocol (? flags u).
std::optional<TerminalInput> private_csi_answer(std::string_view params, char final);

// The private mode answer (DECRQM), CSI ? mode ; value $ y: `params` is "? mode ; value".
std::optional<TerminalInput> mode_answer(std::string_view params);

// The payload of a device control string (between ESC P and its end): the cursor-style answer
// (DECRQSS) or the version answer (XTVERSION).
std::optional<TerminalInput> device_control_answer(std::string_view payload);

// The payload of an operating system command (between ESC ] and its end): the cursor colour.
std::optional<TerminalInput> operating_system_answer(std::string_view payload);

}  // namespace newexp
