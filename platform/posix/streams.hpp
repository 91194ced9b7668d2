// Standard input and standard output when they are not the terminal.
#pragma once

#include <functional>
#include <string>

#include "console/io.hpp"
#include "platform/posix/signals.hpp"

namespace newexp {

// Which of the standard streams the program was started without.
struct ClosedStreams {
  bool input = false;
  bool output = false;
};

// A standard stream that was closed at start gets /dev/null in its place, so that no file the
// program opens later (its signal pipe, the terminal) takes its number and is read or written as
// that stream. Call first, before anything opens a file.
ClosedStreams reserve_standard_streams();

// Whether standard input is the terminal, given whether standard output is. A terminal check that
// fails on a terminal (isatty's ioctl can, with EIO) does not make it a redirection where standard
// input is the very device that standard output is: read as a redirection, the terminal's keys
// would be taken by the reader of its answers.
bool standard_input_is_terminal(bool stdout_is_tty);

// Standard output as a byte stream, written in large pieces. Started closed, the first write fails.
class StdoutSink final : public ByteSink {
 public:
  explicit StdoutSink(bool closed = false) : closed_(closed) {}
  void write(std::string_view bytes) override;
  void flush() override;
  // A write found that the reader of standard output has gone (a pipe closed, as `newexp | head` does
  // it): the program ended without a message, to end as by SIGPIPE once the terminal is put back.
  bool reader_gone() const { return reader_gone_; }

 private:
  std::string buffer_;
  bool closed_;
  bool failed_ = false;
  bool reader_gone_ = false;
};

// Another input served while standard input is waited on: the terminal's answers, where standard
// input is not the terminal. `fd` gives what to wait on (-1: nothing now), `read` reads it once it is
// ready.
struct SideInput {
  std::function<int()> fd;
  std::function<void()> read;
};

// Standard input as a byte stream, read in large pieces. A SIGINT while it waits is a break.
// Started closed, the first read fails.
class StdinSource final : public ByteSource {
 public:
  StdinSource(SignalActions actions, bool closed = false, SideInput side = {})
      : actions_(std::move(actions)), closed_(closed), side_(std::move(side)) {}
  InputByte read_byte() override;

 private:
  bool fill();

  SignalActions actions_;
  bool closed_;
  SideInput side_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
  bool interrupted_ = false;
};

}  // namespace newexp
