// The print text of a number: a sign position, then the digits in fixed or exponent notation.
#pragma once

#include "console/types.hpp"

namespace newexp {

enum class NumberKind { SinglePrecision, DoublePrecision };

// Pure: the print text of `value` read as a number of `kind` (a Single is passed widened, exactly).
// Defined for every finite value; non-finite values get some text, never a crash.
Text format_number(Double value, NumberKind kind);

inline Text format_number(Single value) {
  return format_number(static_cast<Double>(value), NumberKind::SinglePrecision);
}
inline Text format_number(Double value) { return format_number(value, NumberKind::DoublePrecision); }

}  // namespace newexp
