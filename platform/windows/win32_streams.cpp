#include "platform/windows/win32_streams.hpp"

#include <cstdio>

#include "platform/windows/win32_ctrl_handler.hpp"

namespace newexp::win32 {
namespace {

constexpr std::size_t kChunk = 65536;

// The system's text for an error, on one line.
std::string message_of(DWORD error) {
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, &mode);
}

void fail(const char* what, DWORD error) {
  std::fprintf(stderr, "newexp: cannot %s: %s\n", what, message_of(error).c_str());
  throw ProgramEnd{1};
}

void Win32StdoutSink::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) flush();
}

void Win32StdoutSink::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty() && !failed_) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), kChunk));
    if (!WriteFile(output_, rest.data(), piece, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      failed_ = true;
      buffer_.clear();
      fail("write to standard output", error);
    }
    rest.remove_prefix(written);
  }
  buffer_.clear();
}

bool Win32StdinSource::fill() {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) fail("read standard input", ERROR_INVALID_HANDLE);
  buffer_.resize(kChunk);
  for (;;) {
    if (WaitForSingleObject(control_key_event(), 0) == WAIT_OBJECT_0) {
      buffer_.clear();
      next_ = 0;
      return true;
    }
    DWORD count = 0;
    if (ReadFile(input_, buffer_.data(), static_cast<DWORD>(kChunk), &count, nullptr)) {
      buffer_.resize(count);
      next_ = 0;
      return count > 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_OPERATION_ABORTED) continue;  // a break cut the read short
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      buffer_.clear();
      return false;
    }
    fail("read standard input", error);
  }
}

InputByte Win32StdinSource::read_byte() {
  for (;;) {
    if (take_control_key()) return {InputByte::Kind::Break, 0};  // Ctrl-C too: no key 3 without a keyboard
    if (next_ < buffer_.size()) return {InputByte::Kind::Byte, static_cast<std::uint8_t>(buffer_[next_++])};
    if (ended_ || !fill()) {
      ended_ = true;
      return {InputByte::Kind::End, 0};
    }
  }
}

}  // namespace newexp::win32
