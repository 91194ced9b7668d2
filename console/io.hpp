// What the console needs of the machine around it. The platform layer implements these for a real
// terminal and real standard streams; tests implement them in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key_press.hpp"
#include "console/screen.hpp"

namespace newexp {

// Makes the real display show the screen model: its cells and cursor, after the whole-screen changes
// and bells that the model handed over since the last call.
class Display {
 public:
  virtual ~Display() = default;
  virtual void present(const Screen& screen, ScreenChanges changes) = 0;
};

// Standard output when it is not the console: printed text goes here as bytes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// One read from standard input when it is not the console.
struct InputByte {
  enum class Kind : std::uint8_t { Byte, End, Break };
  Kind kind = Kind::End;
  std::uint8_t value = 0;
};

// Standard input when it is not the console; reading blocks until a byte, the end, or a break.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual InputByte read_byte() = 0;
};

// Whether asking for the next key press may wait for one.
enum class WaitForKey { No, Yes };

// The keyboard and its type-ahead queue.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key press: with WaitForKey::No at once or nothing, with WaitForKey::Yes when one comes.
  // A keyboard that has gone away ends the program (ProgramEnd) instead of waiting forever.
  virtual std::optional<KeyPress> next_key(WaitForKey wait) = 0;
  // Empties the type-ahead queue.
  virtual void discard_typeahead() = 0;
  // Sleeps until a key may be waiting (or the time is up); lets a polling loop idle without spinning.
  virtual void wait_for_input(int timeout_ms) = 0;
  // A short pause that no key cuts short.
  virtual void pause(int milliseconds) = 0;
};

// Thrown to end the program; main puts the terminal back and exits with the status.
struct ProgramEnd {
  int status = 0;
};

}  // namespace newexp
