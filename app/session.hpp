// The platform-neutral part of a run, shared by every start-up: the NO87 announcement, the chart
// program, and the console's end duties, giving the exit status.
#pragma once

#include "console/console.hpp"

namespace newexp {

// Runs the chart program on `console` to its end (any of its ways out) and returns the exit status.
// The platform puts its terminal back afterwards.
int run_session(Console& console);

}  // namespace newexp
