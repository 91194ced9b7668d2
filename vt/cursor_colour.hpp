// The cursor colour: the screen is light grey on black, and a cursor drawn in black (urxvt's default
// foreground) or in a dark colour cannot be seen on it.
#pragma once

#include <string>
#include <string_view>

namespace newexp {

// Every string here is ended by ST, which each terminal tried takes without showing a byte or losing
// the sequence after it, but for the one exception below.

// Asks for the cursor colour; the answer gives it in X's colour notation (rgb:RRRR/GGGG/BBBB).
inline constexpr std::string_view kCursorColourRequest = "\x1b]12;?\x1b\\";
// Light grey, as the screen's text.
inline constexpr std::string_view kCursorColourLightGrey = "\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\";
// The terminal's own cursor colour again (OSC 112): what puts it back at the end, under the terminal
// type `term` (a terminal may report another colour than the one it draws by default). Ended by ST,
// as xterm documents it: mlterm drops the sequence that comes after an OSC of digits alone ended by
// BEL. Under rxvt-unicode's types ended by BEL: rxvt-unicode has no OSC 112 and would show the
// backslash of ST.
std::string_view cursor_colour_reset(std::string_view term);

// Whether a colour the terminal reported ("rgb:cccc/cccc/cccc", "#c0c0c0") is a light grey that
// shows on black as the screen's text does. A colour that cannot be read is not.
bool is_light_grey(std::string_view colour);

// Sets the cursor colour to `colour` as the terminal reported it (for a terminal without OSC 112).
std::string cursor_colour_setting(std::string_view colour);

}  // namespace newexp
