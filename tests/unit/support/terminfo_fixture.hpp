// Terminfo entries for tests: the system's own, and ones compiled from source into a private
// directory that is removed again, pass or fail.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/terminfo.hpp"

namespace newexp::testing {

// The entry named `term` made current, or nothing when the system lacks it (no fallback to xterm).
std::optional<Terminfo> terminfo_entry(const char* term);

// Entries compiled with tic from `source` into a fresh temporary directory, which TERMINFO names
// while this lives; TERMINFO and the directory are put back and removed after.
class CompiledTerminfo {
 public:
  explicit CompiledTerminfo(const std::string& source);
  ~CompiledTerminfo();
  CompiledTerminfo(const CompiledTerminfo&) = delete;
  CompiledTerminfo& operator=(const CompiledTerminfo&) = delete;

  bool compiled() const { return compiled_; }

 private:
  std::string dir_;
  std::optional<std::string> previous_terminfo_;
  bool compiled_ = false;
};

}  // namespace newexp::testing
