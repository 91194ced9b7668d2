#include "platform/posix/streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace newexp {
namespace {

constexpr std::size_t kChunk = 65536;

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

[[noreturn]] void fail(const char* what, int error) {
  std::fprintf(stderr, "newexp: cannot %s: %s\n", what, std::strerror(error));
  throw ProgramEnd{1};
}

}  // namespace

ClosedStreams reserve_standard_streams() {
  ClosedStreams closed;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!is_closed(fd)) continue;
    // open() takes the lowest free number, which is this one: the ones below it are open.
    if (open("/dev/null", O_RDWR) != fd) continue;
    if (fd == STDIN_FILENO) closed.input = true;
    if (fd == STDOUT_FILENO) closed.output = true;
  }
  return closed;
}

bool standard_input_is_terminal(bool stdout_is_tty) {
  if (isatty(STDIN_FILENO) == 1) return true;
  if (!stdout_is_tty) return false;
  struct stat input {};
  struct stat output {};
  return fstat(STDIN_FILENO, &input) == 0 && fstat(STDOUT_FILENO, &output) == 0 && S_ISCHR(input.st_mode) &&
         S_ISCHR(output.st_mode) && input.st_rdev == output.st_rdev;
}

void StdoutSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) flush();
}

void StdoutSink::flush() {
  if (closed_ && !buffer_.empty() && !failed_) {
    failed_ = true;
    buffer_.clear();
    fail("write to standard output", EBADF);
  }
  std::string_view rest = buffer_;
  while (!rest.empty() && !failed_) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      const int error = n < 0 ? errno : EIO;
      buffer_.clear();
      // A filter whose reader has gone ends quietly, as SIGPIPE ends cat or grep; it would here too,
      // but SIGPIPE is held off so that the terminal can be put back first.
      if (error == EPIPE && broken_pipe_ends_program()) {
        reader_gone_ = true;
        throw ProgramEnd{1};
      }
      fail("write to standard output", error);
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

bool StdinSource::fill() {
  if (closed_) fail("read standard input", EBADF);
  for (;;) {
    const int side_fd = side_.fd ? side_.fd() : -1;
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}, {side_fd, POLLIN, 0}};
    const int ready = poll(fds, side_fd >= 0 ? 3 : 2, -1);
    // A wait that fails is not the end of the input: said so, and a failure status.
    if (ready < 0 && errno != EINTR && errno != EAGAIN) fail("wait for standard input", errno);
    if (handle_signals(actions_)) interrupted_ = true;
    if (interrupted_) return true;
    // What the other input read may have been standard input's too: asked again, so that a read
    // of nothing is an end of input.
    if (side_fd >= 0 && fds[2].revents != 0) {
      side_.read();
      continue;
    }
    if (fds[0].revents == 0) continue;
    buffer_.resize(kChunk);
    const ssize_t n = read(STDIN_FILENO, buffer_.data(), kChunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Not an end of input but a failure (a directory, a device error): said so, and a failure status.
    if (n < 0) fail("read standard input", errno);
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
