// The console's control events. Ctrl-Break, and Ctrl-C where a console signals it instead of passing
// it on as a key (Wine's does), join the keyboard in the order they come; closing the console,
// logging off and shutting down put the console back before the process ends.
#pragma once

#include <windows.h>

#include <optional>

#include "console/key_press.hpp"

namespace newexp::win32 {

// Replaces the console's own handling of the control events, for the whole run. With
// `cuts_stream_reads`, a control key also cuts a blocking read of standard input short.
void install_ctrl_handler(bool cuts_stream_reads);
void remove_ctrl_handler();

// Signalled while a control key is waiting; readers wait on it beside their input.
HANDLE control_key_event();

// The next waiting control key: Ctrl-Break, or the character 3 for Ctrl-C.
std::optional<KeyPress> take_control_key();

// Drops every waiting control key (the type-ahead is discarded).
void discard_control_keys();

// What puts the console back when the process is ended from outside (the console closes, the user
// logs off, the machine shuts down); it may run on another thread, once.
using RestoreFunction = void (*)();
void set_close_restore(RestoreFunction restore);

}  // namespace newexp::win32
