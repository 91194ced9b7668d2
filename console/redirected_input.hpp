// Standard input when it is not the console, as the key poll and the entries read it.
#pragma once

#include "console/io.hpp"

namespace newexp {

// Pairs a carriage return with the line feed right behind it, whichever source the bytes come from.
class RedirectedInput {
 public:
  explicit RedirectedInput(ByteSource* source) : source_(source) {}

  bool present() const { return source_ != nullptr; }
  // The next byte as it is: the key poll takes every byte.
  InputByte read_byte();
  // The next byte of an entry line: a line feed directly behind a carriage return is the rest of
  // that line end, and the byte after it is read instead.
  InputByte read_line_byte();

 private:
  ByteSource* source_;
  bool after_carriage_return_ = false;  // the last byte read ended a line with a carriage return
};

}  // namespace newexp
