// In-memory stand-ins for the terminal, the keyboard and the standard streams.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/console.hpp"

namespace newexp::testing {

class FakeDisplay final : public Display {
 public:
  void present(const Screen& screen, ScreenChanges changes) override {
    ++presents;
    bells += changes.bells;
    last_cursor = screen.cursor;
  }
  int presents = 0;
  int bells = 0;
  Cursor last_cursor;
};

class FakeSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  void flush() override {}
  std::string text;
};

class FakeSource final : public ByteSource {
 public:
  explicit FakeSource(std::string bytes) : bytes_(std::move(bytes)) {}
  InputByte read_byte() override;
  void add_break_at(std::size_t index) { breaks_.push_back(index); }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  std::vector<std::size_t> breaks_;
};

// Thrown when a test's keyboard has no more keys for a waiting read.
struct OutOfKeys {};

// A keyboard with keys typed in advance; waiting for a key when none is left ends the test's run.
class FakeKeys final : public KeySource {
 public:
  FakeKeys() = default;
  explicit FakeKeys(std::vector<KeyPress> keys) : keys_(keys.begin(), keys.end()) {}
  void type(std::string_view text);
  void press(KeyPress key) { keys_.push_back(key); }
  std::optional<KeyPress> next_key(WaitForKey wait) override;
  void discard_typeahead() override {
    discarded += static_cast<int>(keys_.size());
    keys_.clear();
  }
  // Idling with nothing left to type would idle for ever: the run ends there.
  void wait_for_input(int) override {
    ++idles;
    if (keys_.empty()) throw OutOfKeys{};
  }
  void pause(int) override { ++pauses; }

  // A key that comes only when the program waits with nothing typed ahead (once).
  std::optional<KeyPress> arrives_on_wait;
  int discarded = 0;
  int idles = 0;
  int pauses = 0;
  std::deque<KeyPress> keys_;
};

// The text of a screen row, trailing blanks removed.
std::string row_text(const Screen& screen, int row);
// All rows, trailing blanks removed, joined with '\n' (trailing empty rows dropped).
std::string screen_text(const Screen& screen);

}  // namespace newexp::testing
