// The line editor of an entry: overwrite and insert modes, the editing keys, and the redraw that keeps
// the echo on the screen in step with the entry text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/entry_console.hpp"
#include "console/key_press.hpp"
#include "console/types.hpp"

namespace newexp {

inline constexpr std::size_t kMaxEntryLength = 255;
inline constexpr std::size_t kMaxPendingGroup = 16;

class LineEditor {
 public:
  enum class Edit : std::uint8_t;  // what an editing key does
  explicit LineEditor(EntryConsole& console);

  // Edits one line until Enter and returns the entry text; a break key ends the program.
  Text run();

  // For tests: the state between keys.
  const Text& text() const { return text_; }
  std::size_t cursor_index() const { return cursor_; }
  bool insert_mode() const { return insert_; }

 private:
  enum class Action { Continue, Done };

  Action handle(const KeyPress& key);
  Action perform(Edit edit);
  void enter_character(std::uint8_t code);
  void place_pending();
  void place(const Text& group);
  void set_cursor(std::size_t index);
  void change(Text new_text, std::size_t new_cursor);
  void redraw(std::size_t from, std::size_t old_length);
  void edge_rule();
  Action enter();
  [[noreturn]] void break_key();
  KeyPress next_key();

  EntryConsole& console_;
  bool echo_;         // the screen shows the entry while it is typed
  bool from_stream_;  // the characters come from a redirected standard input
  Text text_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  Text pending_;
  std::optional<KeyPress> lookahead_;
};

}  // namespace newexp
