// Random bytes as a redirected standard input, with the screen shown: the whole dialogue runs on them,
// every entry through the line editor. Checked: no crash, the cursor and print position always on the
// screen, the entry texts at most 255 bytes, and the program ends only in its known ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/newexp.hpp"
#include "console/console.hpp"
#include "console/line_editor.hpp"

namespace {

using namespace newexp;

void require(bool condition) {
  if (!condition) std::abort();
}

class Bytes final : public ByteSource {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  InputByte read_byte() override {
    if (next_ >= data_.size()) return {InputByte::Kind::End, 0};
    return {InputByte::Kind::Byte, static_cast<std::uint8_t>(data_[next_++])};
  }

 private:
  std::string_view data_;
  std::size_t next_ = 0;
};

class CheckingDisplay final : public Display {
 public:
  void present(const Screen& screen, ScreenChanges) override {
    if (screen.cursor.visible) {
      require(screen.cursor.row >= 1 && screen.cursor.row <= screen.height());
      require(screen.cursor.col >= 1 && screen.cursor.col <= screen.width());
    }
  }
};

class Discard final : public ByteSink {
 public:
  void write(std::string_view bytes) override { written += bytes.size(); }
  void flush() override {}
  std::size_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses whether standard output is the screen or a stream too.
  const bool to_stream = (data[0] & 1) != 0;
  Bytes input(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  CheckingDisplay display;
  Discard sink;
  Console console(ConsoleSetup{80, 25, &display, to_stream ? &sink : nullptr, nullptr, &input});
  int status = 0;
  try {
    run_newexp(console);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  require(status == 0 || status == 1);
  const Position p = console.position();
  require(p.row >= 1 && p.row <= 25 && p.col >= 1 && p.col <= 81);
  // A single entry, with no other dialogue around it.
  Bytes again(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  Console single(ConsoleSetup{80, 25, &display, nullptr, nullptr, &again});
  try {
    Text answer;
    single.read_entry("? ", answer);
    require(answer.size() <= kMaxEntryLength);
  } catch (const ProgramEnd&) {
  }
  return 0;
}
