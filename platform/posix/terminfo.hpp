// The running terminal's terminfo entry: what it says is read through this object, so whatever needs
// terminfo takes one and cannot run before the entry is set up.
#pragma once

#include <optional>
#include <string>

struct term;  // ncurses' TERMINAL, declared here so that includers escape term.h and its many macros

namespace newexp {

class Terminfo {
 public:
  // The entry for `term_name`, else xterm's when it is unset, empty or unknown (its sequences are the
  // ones every target terminal understands); nothing when neither is found. `fd` is the terminal.
  // While the object lives its entry is the current one; the previous one is put back after.
  static std::optional<Terminfo> load(const char* term_name, int fd);
  ~Terminfo();
  Terminfo(Terminfo&& other) noexcept;
  Terminfo& operator=(Terminfo&&) = delete;
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  // The name of the entry in use.
  const std::string& name() const { return name_; }
  // A string capability; nothing when the entry lacks or cancels it.
  std::optional<std::string> string_of(const char* capability) const;
  bool has_flag(const char* capability) const;
  // A numeric capability; nothing when the entry lacks or cancels it.
  std::optional<int> number_of(const char* capability) const;

 private:
  Terminfo(std::string name, ::term* entry, ::term* previous);

  std::string name_;
  ::term* entry_;     // owned
  ::term* previous_;  // the entry current before this one
};

// A parameterized capability's format with the numbers p1 and p2 filled in; nothing when tiparm
// cannot fill it in (it answers NULL) or the format takes a string parameter.
std::optional<std::string> parameterized(const std::string& format, int p1, int p2 = 0);

}  // namespace newexp
