/*
 * Output gathers in a buffer and goes out once 64 KB have collected or on flush(); input is read
 * in pieces and handed out byte by byte. Waiting for input also watches the signal pipe, so that a
 * SIGINT becomes a Break. A failed write or read prints a message and throws ProgramEnd.
 */
#include "platform/streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace newexp {
namespace {

constexpr std::size_t kChunk = 65536;

}  // namespace

void StdoutSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) flush();
}

void StdoutSink::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty() && !failed_) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Set before the throw, so that a later flush drops its bytes without a second message or
      // exception.
      failed_ = true;
      const char* reason = n < 0 ? std::strerror(errno) : "nothing written";
      std::fprintf(stderr, "newexp: cannot write to standard output: %s\n", reason);
      buffer_.clear();
      throw ProgramEnd{1};
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

// True also when a SIGINT came and nothing was read, so read_byte() checks interrupted_ before
// using the buffer.
bool StdinSource::fill() {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) return false;
    if (handle_signals(actions_)) interrupted_ = true;
    if (interrupted_) return true;
    // Only a signal, such as a resize, ended the wait; reading now could block and leave later
    // signals unhandled.
    if (fds[0].revents == 0) continue;
    buffer_.resize(kChunk);
    const ssize_t n = read(STDIN_FILENO, buffer_.data(), kChunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      // Not an end of input but a failure (a directory, a device error): said so, and a failure status.
      std::fprintf(stderr, "newexp: cannot read standard input: %s\n", std::strerror(errno));
      throw ProgramEnd{1};
    }
    buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    next_ = 0;
    return n > 0;
  }
}

InputByte StdinSource::read_byte() {
  if (interrupted_) {
    interrupted_ = false;
    return {InputByte::Kind::Break, 0};
  }
  if (next_ >= buffer_.size()) {
    // Once input has ended, it is not read again.
    if (ended_ || !fill()) {
      ended_ = true;
      return {InputByte::Kind::End, 0};
    }
    if (interrupted_) {
      interrupted_ = false;
      return {InputByte::Kind::Break, 0};
    }
  }
  return {InputByte::Kind::Byte, static_cast<std::uint8_t>(buffer_[next_++])};
}

}  // namespace newexp
