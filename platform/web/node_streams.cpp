#include "platform/web/node_streams.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace newexp {
namespace {

constexpr std::size_t kChunk = 65536;

[[noreturn]] void fail(const char* what, int error) {
  std::fprintf(stderr, "newexp: cannot %s: %s\n", what, std::strerror(error));
  throw ProgramEnd{1};
}

}  // namespace

void NodeStdoutSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) flush();
}

void NodeStdoutSink::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty() && !failed_) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      buffer_.clear();
      fail("write to standard output", n < 0 ? errno : EIO);
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

InputByte NodeStdinSource::read_byte() {
  while (next_ >= buffer_.size()) {
    if (ended_) return {InputByte::Kind::End, 0};
    buffer_.resize(kChunk);
    const ssize_t n = ::read(STDIN_FILENO, buffer_.data(), kChunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) fail("read standard input", errno);
    buffer_.resize(static_cast<std::size_t>(n));
    next_ = 0;
    ended_ = n == 0;
  }
  return {InputByte::Kind::Byte, static_cast<std::uint8_t>(buffer_[next_++])};
}

}  // namespace newexp
