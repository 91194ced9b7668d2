// The standard streams on Windows: which of them is the console, and standard input and output as
// bytes when they are not. Bytes are read and written as they are, with no line-end translation: the
// program writes its own CR LF.
#pragma once

#include <windows.h>

#include <string>

#include "console/io.hpp"

namespace newexp::win32 {

// A console handle: a character device that has a console mode (the NUL device has none).
bool is_console(HANDLE handle);

// Says on standard error what could not be done and why, and ends the program with status 1.
[[noreturn]] void fail(const char* what, DWORD error);

// Standard output as a byte stream, written in large pieces.
class Win32StdoutSink final : public ByteSink {
 public:
  explicit Win32StdoutSink(HANDLE output) : output_(output) {}
  void write(std::string_view bytes) override;
  void flush() override;

 private:
  HANDLE output_;
  std::string buffer_;
  bool failed_ = false;
};

// Standard input as a byte stream, read in large pieces. A break while it waits is a break.
class Win32StdinSource final : public ByteSource {
 public:
  explicit Win32StdinSource(HANDLE input) : input_(input) {}
  InputByte read_byte() override;

 private:
  // Reads the next piece: false at the end of the input; a break may have come instead.
  bool fill();

  HANDLE input_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace newexp::win32
