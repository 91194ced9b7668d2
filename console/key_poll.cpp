// The key poll, the keys of an entry, and the break sequence.
#include <algorithm>

#include "console/console.hpp"

namespace newexp {
namespace {

constexpr int kIdleMilliseconds = 1000;
constexpr int kBreakPauseMilliseconds = 250;
constexpr std::string_view kBreakText = "*Break*";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

}  // namespace

Text Console::poll_key() {
  flush();
  if (!input_is_console()) {
    if (stream_ != nullptr) stream_->flush();
    for (;;) {
      const InputByte in = input_.read_byte();
      if (in.kind == InputByte::Kind::End) throw ProgramEnd{0};
      if (in.kind == InputByte::Kind::Byte) return Text(1, static_cast<char>(in.value));
      // A Ctrl-Break while the key wait reads standard input is discarded like any Ctrl-Break there.
    }
  }
  for (;;) {
    const std::optional<KeyPress> key = keyboard_->next_key(WaitForKey::No);
    if (!key) return Text();
    switch (key->kind) {
      case KeyPress::Kind::Character:
        if (key->code == kDiscardedCharacter) return Text();
        return Text(1, static_cast<char>(key->code));
      case KeyPress::Kind::Extended: return Text{'\0', static_cast<char>(key->code)};
      case KeyPress::Kind::Unrecognised: return Text();
      case KeyPress::Kind::Break: continue;  // consumed; the next waiting key, if any, is the answer
    }
  }
}

void Console::idle() {
  if (input_is_console() && keyboard_ != nullptr) keyboard_->wait_for_input(kIdleMilliseconds);
}

std::optional<KeyPress> Console::waiting_key() { return keyboard_->next_key(WaitForKey::No); }

KeyPress Console::next_entry_key() {
  flush();
  if (stream_ != nullptr) stream_->flush();
  if (input_is_console()) return *keyboard_->next_key(WaitForKey::Yes);
  const InputByte in = input_.read_line_byte();
  switch (in.kind) {
    case InputByte::Kind::Byte: return KeyPress::character(in.value);
    case InputByte::Kind::Break: return KeyPress::ctrl_break();
    case InputByte::Kind::End: break;
  }
  fatal_error("Input past end of file");
}

// Plain output at the cursor: a line end on the last row scrolls the whole screen; the print position
// follows each line end to column 1 of the next row, but never below the scroll area.
void Console::break_line_end(Position& cursor) {
  cursor.col = 1;
  if (cursor.row == screen_.last_row()) {
    screen_.scroll_all_up();
  } else {
    ++cursor.row;
  }
  pos_ = {std::min(pos_.row + 1, screen_.last_row() - 1), 1};
}

void Console::break_text(Position& cursor, std::string_view text) {
  for (char c : text) {
    if (cursor.col > screen_.width()) break_line_end(cursor);
    screen_.put(cursor.row, cursor.col, static_cast<std::uint8_t>(c));
    ++cursor.col;
  }
}

void Console::show_break() {
  if (keyboard_ != nullptr) keyboard_->discard_typeahead();
  if (output_is_console()) {
    Position cursor = pos_;
    break_text(cursor, kBreakText);
    pos_.col = std::min(cursor.col, screen_.width() + 1);
    if (input_is_console()) {
      break_line_end(cursor);
      break_text(cursor, kHitAnyKey);
      flush();
      keyboard_->pause(kBreakPauseMilliseconds);
      keyboard_->discard_typeahead();
      keyboard_->next_key(WaitForKey::Yes);
      break_line_end(cursor);
    }
    flush();
  } else {
    stream_->write(kBreakText);
  }
}

}  // namespace newexp
