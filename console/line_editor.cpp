#include "console/line_editor.hpp"

#include <algorithm>

namespace newexp {
namespace {

bool is_letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Keys with no editing function that answer with the bell.
bool is_bell_key(std::uint8_t code) {
  switch (code) {
    case key::Up:
    case key::Down:
    case key::PgUp:
    case key::PgDn:
    case key::CtrlHome:
    case key::CtrlPgUp:
    case key::CtrlPgDn:
    case key::CtrlPrtSc:
    case key::ShiftTab:
    case key::Ctrl2: return true;
    default: break;
  }
  const bool alt_letter = (code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50);
  const bool alt_digit_minus_equals = code >= key::Alt1 && code <= key::AltEquals;
  const bool modified_function_key =
      (code >= key::ShiftF1 && code <= key::AltF1 + 9) || (code >= key::ShiftF11 && code <= key::AltF12);
  return alt_letter || alt_digit_minus_equals || modified_function_key;
}

}  // namespace

LineEditor::LineEditor(Console& console)
    : console_(console), echo_(console.has_screen()), from_stream_(!console.input_is_console()) {}

Text Console::edit_line() { return LineEditor(*this).run(); }

// ---- Moving the echo ------------------------------------------------------------------------------

// Back over `cells` cells of the echo; from column 1 to the last column of the row above.
void LineEditor::step_back(std::size_t cells) {
  Position p = console_.position();
  const int width = console_.screen().width();
  for (; cells > 0; --cells) {
    if (p.col > 1) {
      p.col = std::min(p.col - 1, width);
    } else if (p.row > 1) {
      p = {p.row - 1, width};
    }
  }
  console_.set_position(p);
}

// The cursor never stands past the right edge: the character under it is written again, which wraps
// (and may scroll), and the cursor steps back onto it.
void LineEditor::edge_rule() {
  if (console_.position().col <= console_.screen().width()) return;
  const auto under = static_cast<std::uint8_t>(cursor_ < text_.size() ? text_[cursor_] : ' ');
  console_.screen_char(under, false);
  step_back(1);
}

// Rewrites the echo from index `from` (where the display cursor is taken back to) to the end of the
// text, blanks what a shorter text left behind, and puts the display cursor on the cursor index.
void LineEditor::redraw(std::size_t from, std::size_t old_length) {
  if (!echo_) return;
  // The display cursor stands on the cell of the old cursor index, which is not left of `from`.
  for (std::size_t i = from; i < text_.size(); ++i) console_.screen_char(static_cast<std::uint8_t>(text_[i]), false);
  const std::size_t lost = old_length > text_.size() ? old_length - text_.size() : 0;
  for (std::size_t i = 0; i < lost; ++i) console_.screen_char(' ', false);
  step_back(lost);
  step_back(text_.size() - cursor_);
  edge_rule();
}

void LineEditor::change(Text new_text, std::size_t new_cursor) {
  const std::size_t from = std::min(cursor_, new_cursor);
  if (echo_) step_back(cursor_ - from);
  const std::size_t old_length = text_.size();
  text_ = std::move(new_text);
  cursor_ = new_cursor;
  redraw(from, old_length);
}

void LineEditor::set_cursor(std::size_t index) { change(text_, index); }

// ---- Entering characters --------------------------------------------------------------------------

void LineEditor::place(const Text& group) {
  if (group.empty()) return;
  Text next = text_;
  if (insert_) {
    next.insert(cursor_, group);
  } else {
    next.replace(cursor_, std::min(group.size(), next.size() - cursor_), group);
  }
  if (next.size() > kMaxEntryLength) {
    console_.bell();
    return;
  }
  change(std::move(next), cursor_ + group.size());
}

void LineEditor::place_pending() {
  if (pending_.empty()) return;
  const Text group = std::move(pending_);
  pending_.clear();
  place(group);
}

void LineEditor::enter_character(std::uint8_t code) {
  if (pending_.size() >= kMaxPendingGroup) place_pending();
  pending_ += static_cast<char>(code);
}

// ---- Keys -----------------------------------------------------------------------------------------

LineEditor::Action LineEditor::enter() {
  insert_ = false;
  // The cursor goes to the end of the text; the print position goes back to the cell it left.
  const std::size_t was = cursor_;
  set_cursor(text_.size());
  if (echo_) {
    const Position end = console_.position();
    step_back(text_.size() - was);
    const Position cell = console_.position();
    console_.set_position(end);
    console_.flush();
    console_.set_position(cell);
  }
  return Action::Done;
}

void LineEditor::break_key() {
  insert_ = false;
  set_cursor(text_.size());
  console_.break_program();
}

LineEditor::Action LineEditor::handle_character(std::uint8_t code) {
  switch (code) {
    case 13: return enter();
    case 10:
      if (from_stream_) return enter();  // a line feed ends a line read from a file or pipe
      insert_ = false;
      return Action::Continue;
    case 3: break_key();
    case 8:
      if (cursor_ > 0) {
        Text next = text_;
        next.erase(cursor_ - 1, 1);
        change(std::move(next), cursor_ - 1);
      } else if (!text_.empty()) {
        change(text_.substr(1), 0);
      }
      return Action::Continue;
    case 9: place(Text(8 - cursor_ % 8, ' ')); return Action::Continue;
    case 29:
      insert_ = false;
      if (cursor_ > 0) set_cursor(cursor_ - 1);
      return Action::Continue;
    case 28:
      insert_ = false;
      if (cursor_ < text_.size()) {
        set_cursor(cursor_ + 1);
      } else {
        place(" ");
      }
      return Action::Continue;
    case 2: {
      insert_ = false;
      std::size_t i = cursor_;
      while (i > 0 && !is_letter_or_digit(text_[i - 1])) --i;
      while (i > 0 && is_letter_or_digit(text_[i - 1])) --i;
      set_cursor(i);
      return Action::Continue;
    }
    case 6: {
      insert_ = false;
      std::size_t i = cursor_;
      while (i < text_.size() && is_letter_or_digit(text_[i])) ++i;
      while (i < text_.size() && !is_letter_or_digit(text_[i])) ++i;
      set_cursor(i);
      return Action::Continue;
    }
    case 11:
      insert_ = false;
      set_cursor(0);
      return Action::Continue;
    case 14:
      insert_ = false;
      set_cursor(text_.size());
      return Action::Continue;
    case 5:
      insert_ = false;
      change(text_.substr(0, cursor_), cursor_);
      return Action::Continue;
    case 27:
    case 21:
      insert_ = false;
      change(Text(), 0);
      return Action::Continue;
    case 18: insert_ = !insert_; return Action::Continue;
    case 20: console_.screen().set_key_labels(!console_.screen().key_labels_on()); return Action::Continue;
    case 7:
    case 12:
    case 30:
    case 31: console_.bell(); return Action::Continue;
    default: return Action::Continue;  // the characters were taken in as a group before this
  }
}

LineEditor::Action LineEditor::handle_extended(std::uint8_t code) {
  switch (code) {
    case key::Left: return handle_character(29);
    case key::Right: return handle_character(28);
    case key::CtrlLeft: return handle_character(2);
    case key::CtrlRight: return handle_character(6);
    case key::Home: return handle_character(11);
    case key::End: return handle_character(14);
    case key::CtrlEnd: return handle_character(5);
    case key::Ins: return handle_character(18);
    case key::Del:
      if (cursor_ < text_.size()) {
        Text next = text_;
        next.erase(cursor_, 1);
        change(std::move(next), cursor_);
      }
      return Action::Continue;
    default:
      if (is_bell_key(code)) console_.bell();
      return Action::Continue;  // F1 to F12 alone and the rest: silently ignored
  }
}

// The codes that enter themselves as characters: 32 to 255 but 253, and a few control characters.
static bool enters_itself(std::uint8_t code, bool from_stream) {
  if (code == 253) return false;
  if (from_stream && code == 254) return false;
  if (code >= 32) return true;
  switch (code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: return true;
    default: return false;
  }
}

LineEditor::Action LineEditor::handle(const KeyPress& key) {
  switch (key.kind) {
    case KeyPress::Kind::Character:
      if (enters_itself(key.code, from_stream_)) {
        enter_character(key.code);
        return Action::Continue;
      }
      if (key.code == 253 || key.code == 254 || key.code == 0) return Action::Continue;  // ignored
      place_pending();
      return handle_character(key.code);
    case KeyPress::Kind::Extended: place_pending(); return handle_extended(key.code);
    case KeyPress::Kind::Break: place_pending(); break_key();
    case KeyPress::Kind::Unrecognised: return Action::Continue;
  }
  return Action::Continue;
}

void LineEditor::show_cursor() {
  Screen& screen = console_.screen();
  const Position p = console_.position();
  screen.cursor = {true, insert_ ? CursorShape::Block : CursorShape::Underline, p.row, p.col};
}

void LineEditor::hide_cursor() { console_.screen().cursor.visible = false; }

Text LineEditor::run() {
  if (echo_) edge_rule();  // a prompt that ended in the last column: the entry starts on the next row
  for (;;) {
    // Typed-ahead characters are placed as one group once no further key is waiting.
    if (!from_stream_) {
      if (!lookahead_) lookahead_ = console_.keyboard_->next_key(false);
      if (!pending_.empty() && !lookahead_) place_pending();
    }
    KeyPress key;
    if (lookahead_) {
      key = *lookahead_;
      lookahead_.reset();
    } else {
      show_cursor();
      key = console_.read_key();
      hide_cursor();
    }
    if (from_stream_ && key.kind == KeyPress::Kind::Character) {
      // A line feed directly behind a carriage return belongs to the same line end.
      const bool after_carriage_return = console_.cr_seen_;
      console_.cr_seen_ = key.code == 13;
      if (key.code == 10 && after_carriage_return) continue;
    }
    if (handle(key) == Action::Done) return text_;
  }
}

}  // namespace newexp
