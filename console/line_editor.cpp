#include "console/line_editor.hpp"

#include <algorithm>
#include <utility>

namespace newexp {

enum class LineEditor::Edit : std::uint8_t {
  EndEntry,
  LineFeed,  // ends a line read from a file or pipe; typed, it does nothing
  DeleteBefore,
  DeleteUnder,
  Left,
  Right,  // at the end of the text, enters a blank
  WordLeft,
  WordRight,
  ToStart,
  ToEnd,
  EraseToEnd,
  EraseLine,
  SwitchInsert,
  Tab,
  SwitchKeyLabels,
  Break,
  Bell,
};

namespace {

using Edit = LineEditor::Edit;

constexpr int kNoKey = -1;

// The editing keys, as the key table lists them: the control character and the PC key that do each
// edit. A control character not listed enters itself; a PC key not listed is ignored.
struct EditingKey {
  int control;
  int pc_key;
  Edit edit;
};

constexpr EditingKey kEditingKeys[] = {
    // {control character, PC key, edit}
    {ctrl::Enter, kNoKey, Edit::EndEntry},
    {ctrl::Backspace, kNoKey, Edit::DeleteBefore},
    {kNoKey, key::Del, Edit::DeleteUnder},
    {ctrl::Left, key::Left, Edit::Left},
    {ctrl::Right, key::Right, Edit::Right},
    {ctrl::WordLeft, key::CtrlLeft, Edit::WordLeft},
    {ctrl::WordRight, key::CtrlRight, Edit::WordRight},
    {ctrl::Home, key::Home, Edit::ToStart},
    {ctrl::End, key::End, Edit::ToEnd},
    {ctrl::EraseToEnd, key::CtrlEnd, Edit::EraseToEnd},
    {ctrl::Esc, kNoKey, Edit::EraseLine},
    {ctrl::EraseLine, kNoKey, Edit::EraseLine},
    {ctrl::Insert, key::Ins, Edit::SwitchInsert},
    {ctrl::Tab, kNoKey, Edit::Tab},
    {ctrl::LineFeed, kNoKey, Edit::LineFeed},
    {ctrl::KeyLabels, kNoKey, Edit::SwitchKeyLabels},
    {ctrl::Break, kNoKey, Edit::Break},
    {ctrl::Bell, kNoKey, Edit::Bell},
    {ctrl::ClearScreen, kNoKey, Edit::Bell},
    {ctrl::Up, kNoKey, Edit::Bell},
    {ctrl::Down, kNoKey, Edit::Bell},
    {kNoKey, key::Up, Edit::Bell},
    {kNoKey, key::Down, Edit::Bell},
    {kNoKey, key::PgUp, Edit::Bell},
    {kNoKey, key::PgDn, Edit::Bell},
    {kNoKey, key::CtrlHome, Edit::Bell},
    {kNoKey, key::CtrlPgUp, Edit::Bell},
    {kNoKey, key::CtrlPgDn, Edit::Bell},
    {kNoKey, key::CtrlPrtSc, Edit::Bell},
    {kNoKey, key::ShiftTab, Edit::Bell},
    {kNoKey, key::Ctrl2, Edit::Bell},
};

// A key listed twice would do only its first edit.
constexpr bool each_key_listed_once() {
  for (const EditingKey& a : kEditingKeys) {
    for (const EditingKey& b : kEditingKeys) {
      if (&a == &b) continue;
      if ((a.control != kNoKey && a.control == b.control) || (a.pc_key != kNoKey && a.pc_key == b.pc_key)) return false;
    }
  }
  return true;
}
static_assert(each_key_listed_once());

// Whole rows of PC keys that answer with the bell: Alt with a letter, a digit, minus or equals, and
// the function keys with Shift, Ctrl or Alt. The function keys alone are ignored.
struct KeyRow {
  std::uint8_t first;
  std::uint8_t last;
};

constexpr KeyRow kBellKeyRows[] = {
    {key::AltQ, key::AltP},      {key::AltA, key::AltL},      {key::AltZ, key::AltM},
    {key::Alt1, key::AltEquals}, {key::ShiftF1, key::AltF10}, {key::ShiftF11, key::AltF12},
};

std::optional<Edit> control_edit(std::uint8_t code) {
  for (const EditingKey& k : kEditingKeys) {
    if (k.control == code) return k.edit;
  }
  return std::nullopt;
}

std::optional<Edit> pc_key_edit(std::uint8_t code) {
  for (const EditingKey& k : kEditingKeys) {
    if (k.pc_key == code) return k.edit;
  }
  for (const KeyRow& row : kBellKeyRows) {
    if (code >= row.first && code <= row.last) return Edit::Bell;
  }
  return std::nullopt;
}

// The edits that switch insert mode off before they act.
bool ends_insert_mode(Edit edit) {
  switch (edit) {
    case Edit::EndEntry:
    case Edit::LineFeed:
    case Edit::Left:
    case Edit::Right:
    case Edit::WordLeft:
    case Edit::WordRight:
    case Edit::ToStart:
    case Edit::ToEnd:
    case Edit::EraseToEnd:
    case Edit::EraseLine:
    case Edit::Break: return true;
    default: return false;
  }
}

// Characters that neither enter themselves nor edit.
bool is_discarded(std::uint8_t code, bool from_stream) {
  return code == ctrl::Null || code == kDiscardedCharacter || (from_stream && code == kDiscardedFromStream);
}

bool is_letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

LineEditor::LineEditor(EntryConsole& console)
    : console_(console), echo_(console.echoes_entry()), from_stream_(console.reads_redirected_input()) {}

// ---- Moving the echo ------------------------------------------------------------------------------

// The cursor never stands past the right edge: the character under it is written again, which wraps
// (and may scroll), and the cursor steps back onto it.
void LineEditor::edge_rule() {
  if (!console_.past_right_edge()) return;
  const auto under = static_cast<std::uint8_t>(cursor_ < text_.size() ? text_[cursor_] : ' ');
  console_.echo(under);
  console_.step_back(1);
}

// Rewrites the echo from index `from` (where the display cursor is taken back to) to the end of the
// text, blanks what a shorter text left behind, and puts the display cursor on the cursor index.
void LineEditor::redraw(std::size_t from, std::size_t old_length) {
  if (!echo_) return;
  // The display cursor stands on the cell of the old cursor index, which is not left of `from`.
  for (std::size_t i = from; i < text_.size(); ++i) console_.echo(static_cast<std::uint8_t>(text_[i]));
  const std::size_t lost = old_length > text_.size() ? old_length - text_.size() : 0;
  for (std::size_t i = 0; i < lost; ++i) console_.echo(' ');
  console_.step_back(lost);
  console_.step_back(text_.size() - cursor_);
  edge_rule();
}

void LineEditor::change(Text new_text, std::size_t new_cursor) {
  const std::size_t from = std::min(cursor_, new_cursor);
  if (echo_) console_.step_back(cursor_ - from);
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
    console_.step_back(text_.size() - was);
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

LineEditor::Action LineEditor::perform(Edit edit) {
  if (ends_insert_mode(edit)) insert_ = false;
  switch (edit) {
    case Edit::EndEntry: return enter();
    case Edit::LineFeed:
      if (from_stream_) return enter();
      break;
    case Edit::DeleteBefore:
      if (cursor_ > 0) {
        Text next = text_;
        next.erase(cursor_ - 1, 1);
        change(std::move(next), cursor_ - 1);
      } else if (!text_.empty()) {
        change(text_.substr(1), 0);
      }
      break;
    case Edit::DeleteUnder:
      if (cursor_ < text_.size()) {
        Text next = text_;
        next.erase(cursor_, 1);
        change(std::move(next), cursor_);
      }
      break;
    case Edit::Left:
      if (cursor_ > 0) set_cursor(cursor_ - 1);
      break;
    case Edit::Right:
      if (cursor_ < text_.size()) {
        set_cursor(cursor_ + 1);
      } else {
        place(" ");
      }
      break;
    case Edit::WordLeft: {
      std::size_t i = cursor_;
      while (i > 0 && !is_letter_or_digit(text_[i - 1])) --i;
      while (i > 0 && is_letter_or_digit(text_[i - 1])) --i;
      set_cursor(i);
      break;
    }
    case Edit::WordRight: {
      std::size_t i = cursor_;
      while (i < text_.size() && is_letter_or_digit(text_[i])) ++i;
      while (i < text_.size() && !is_letter_or_digit(text_[i])) ++i;
      set_cursor(i);
      break;
    }
    case Edit::ToStart: set_cursor(0); break;
    case Edit::ToEnd: set_cursor(text_.size()); break;
    case Edit::EraseToEnd: change(text_.substr(0, cursor_), cursor_); break;
    case Edit::EraseLine: change(Text(), 0); break;
    case Edit::SwitchInsert: insert_ = !insert_; break;
    case Edit::Tab: place(Text(kTabWidth - cursor_ % kTabWidth, ' ')); break;
    case Edit::SwitchKeyLabels: console_.switch_key_labels(); break;
    case Edit::Break: break_key();
    case Edit::Bell: console_.bell(); break;
  }
  return Action::Continue;
}

LineEditor::Action LineEditor::handle(const KeyPress& key) {
  switch (key.kind) {
    case KeyPress::Kind::Character: {
      if (is_discarded(key.code, from_stream_)) return Action::Continue;
      const std::optional<Edit> edit = control_edit(key.code);
      if (!edit) {
        enter_character(key.code);  // placed as a group once no further key is waiting
        return Action::Continue;
      }
      place_pending();
      return perform(*edit);
    }
    case KeyPress::Kind::Extended: {
      place_pending();
      const std::optional<Edit> edit = pc_key_edit(key.code);
      return edit ? perform(*edit) : Action::Continue;  // F1 to F12 alone and the rest: ignored
    }
    case KeyPress::Kind::Break: place_pending(); break_key();
    case KeyPress::Kind::Unrecognised: return Action::Continue;
  }
  return Action::Continue;
}

// The next key: one typed ahead, or one waited for with the cursor shown, in the shape of the mode.
KeyPress LineEditor::next_key() {
  if (lookahead_) return *std::exchange(lookahead_, std::nullopt);
  console_.show_cursor(insert_ ? CursorShape::Block : CursorShape::Underline);
  const KeyPress key = console_.next_entry_key();
  console_.hide_cursor();
  return key;
}

Text LineEditor::run() {
  if (echo_) edge_rule();  // a prompt that ended in the last column: the entry starts on the next row
  for (;;) {
    // Typed-ahead characters are placed as one group once no further key is waiting.
    if (!from_stream_) {
      if (!lookahead_) lookahead_ = console_.waiting_key();
      if (!pending_.empty() && !lookahead_) place_pending();
    }
    if (handle(next_key()) == Action::Done) return text_;
  }
}

}  // namespace newexp
