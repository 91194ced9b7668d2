// The number and text types shared by the chart program and the console.
#pragma once

#include <limits>
#include <string>

namespace newexp {

// IEEE 754 binary32 and binary64; the chart's values depend on exactly these formats.
using Single = float;
using Double = double;
static_assert(std::numeric_limits<Single>::is_iec559 && std::numeric_limits<Single>::digits == 24);
static_assert(std::numeric_limits<Double>::is_iec559 && std::numeric_limits<Double>::digits == 53);

// A byte string, one byte per character.
using Text = std::string;

// How a print item ends: the next item continues the line, or a line end follows.
enum class Ending { ContinueLine, EndLine };

}  // namespace newexp
