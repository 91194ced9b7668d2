// Standard input and standard output as byte streams, for the program run by Node.js: the build that
// proves the WebAssembly program's output the same as the native one's, byte for byte.
#pragma once

#include <cstddef>
#include <string>

#include "console/io.hpp"

namespace newexp {

// Standard output, written in large pieces.
class NodeStdoutSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override;
  void flush() override;

 private:
  std::string buffer_;
  bool failed_ = false;
};

// Standard input, read in large pieces (Node.js has no signal to break a read with).
class NodeStdinSource final : public ByteSource {
 public:
  InputByte read_byte() override;

 private:
  std::string buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace newexp
