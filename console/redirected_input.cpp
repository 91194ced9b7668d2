/*
 * Both reads share one flag, so a carriage return taken by read_byte() still makes
 * read_line_byte() skip the line feed behind it.
 */
#include "console/redirected_input.hpp"

namespace newexp {

InputByte RedirectedInput::read_byte() {
  const InputByte in = source_->read_byte();
  if (in.kind == InputByte::Kind::Byte) after_carriage_return_ = in.value == ctrl::Enter;
  return in;
}

InputByte RedirectedInput::read_line_byte() {
  for (;;) {
    // Saved first, because read_byte() overwrites the flag.
    const bool completes_line_end = after_carriage_return_;
    const InputByte in = read_byte();
    if (!(completes_line_end && in.kind == InputByte::Kind::Byte && in.value == ctrl::LineFeed)) return in;
  }
}

}  // namespace newexp
