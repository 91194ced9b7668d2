// Standard input and standard output when they are not the terminal.
#pragma once

#include <string>

#include "console/io.hpp"
#include "platform/signals.hpp"

namespace newexp {

// Standard output as a byte stream, written in large pieces.
class StdoutSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override;
  void flush() override;

 private:
  std::string buffer_;
  bool failed_ = false;
};

// Standard input as a byte stream, read in large pieces. A SIGINT while it waits is a break.
class StdinSource final : public ByteSource {
 public:
  explicit StdinSource(SignalActions actions) : actions_(std::move(actions)) {}
  InputByte read_byte() override;

 private:
  bool fill();

  SignalActions actions_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
  bool interrupted_ = false;
};

}  // namespace newexp
