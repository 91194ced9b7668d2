/*
 * Plays back scripted bytes and keys in order and turns a Screen into plain text for comparison. A
 * source that has run out reports End; a keyboard that has run out returns nothing, or throws when
 * asked to wait.
 */
#include "support/fake_platform.hpp"

#include <algorithm>

namespace newexp::testing {

InputByte FakeSource::read_byte() {
  // A break comes before the byte at its index and does not advance next_: index 2 on "abc" gives
  // a, b, break, c.
  if (std::find(breaks_.begin(), breaks_.end(), next_) != breaks_.end()) {
    breaks_.erase(std::find(breaks_.begin(), breaks_.end(), next_));
    return {InputByte::Kind::Break, 0};
  }
  if (next_ >= bytes_.size()) return {InputByte::Kind::End, 0};
  return {InputByte::Kind::Byte, static_cast<std::uint8_t>(bytes_[next_++])};
}

void FakeKeys::type(std::string_view text) {
  for (char c : text) keys_.push_back(KeyPress::character(static_cast<std::uint8_t>(c)));
}

std::optional<KeyPress> FakeKeys::next_key(WaitForKey wait) {
  if (keys_.empty()) {
    if (wait == WaitForKey::Yes && arrives_on_wait) {
      const KeyPress key = *arrives_on_wait;
      arrives_on_wait.reset();
      return key;
    }
    if (wait == WaitForKey::Yes) throw OutOfKeys{};
    return std::nullopt;
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string row_text(const Screen& screen, int row) {
  std::string text;
  for (int col = 1; col <= screen.width(); ++col) text += static_cast<char>(screen.cell(row, col).ch);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string screen_text(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.height(); ++row) text += row_text(screen, row) + "\n";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace newexp::testing
