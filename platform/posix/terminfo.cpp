#include "platform/posix/terminfo.hpp"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <utility>

namespace newexp {
namespace {

// Where distributions keep the terminfo database: Debian's folders, which the library was built with,
// then others' (older systems' /usr/lib/terminfo, NixOS's profile), which a static program built here
// must find too.
constexpr const char* kDistributionFolders =
    "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo:/run/current-system/sw/share/terminfo";

// The library looks in TERMINFO, ~/.terminfo, then TERMINFO_DIRS and the folders it was built with:
// the distributions' folders come after the user's own TERMINFO_DIRS.
void search_distribution_folders() {
  static bool added = false;
  if (added) return;
  added = true;
  const char* dirs = std::getenv("TERMINFO_DIRS");
  std::string value = dirs != nullptr && *dirs != '\0' ? std::string(dirs) + ":" : std::string();
  value += kDistributionFolders;
  setenv("TERMINFO_DIRS", value.c_str(), 1);
}

}  // namespace

std::optional<Terminfo> Terminfo::load(const char* term_name, int fd) {
  search_distribution_folders();
  std::string name = term_name != nullptr ? term_name : "";
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (name.empty() || setupterm(name.c_str(), fd, &error) != OK) {
    name = "xterm";
    if (setupterm(name.c_str(), fd, &error) != OK) {
      set_curterm(previous);
      return std::nullopt;
    }
  }
  return Terminfo(std::move(name), cur_term, previous);
}

Terminfo::Terminfo(std::string name, TERMINAL* entry, TERMINAL* previous)
    : name_(std::move(name)), entry_(entry), previous_(previous) {}

Terminfo::Terminfo(Terminfo&& other) noexcept
    : name_(std::move(other.name_)), entry_(other.entry_), previous_(other.previous_) {
  other.entry_ = nullptr;
}

Terminfo::~Terminfo() {
  if (entry_ == nullptr) return;
  set_curterm(previous_);
  del_curterm(entry_);
}

std::optional<std::string> Terminfo::string_of(const char* capability) const {
  const char* value = tigetstr(capability);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return std::string(value);
}

bool Terminfo::has_flag(const char* capability) const { return tigetflag(capability) > 0; }

std::optional<int> Terminfo::number_of(const char* capability) const {
  const int value = tigetnum(capability);
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> parameterized(const std::string& format, int p1, int p2) {
  // %s and %l take a parameter as a string pointer: given a number, tiparm would read through it.
  for (std::size_t at = format.find('%'); at != std::string::npos && at + 1 < format.size();
       at = format.find('%', at + 2)) {
    if (format[at + 1] == 's' || format[at + 1] == 'l') return std::nullopt;
  }
  const char* text = tiparm(format.c_str(), p1, p2);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace newexp
