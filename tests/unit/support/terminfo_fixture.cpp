/*
 * Loads a named terminfo entry, or compiles entries with tic and points TERMINFO at the result.
 * The constructor records how far it got in dir_ and compiled_, and the destructor undoes just
 * those steps.
 */
#include "support/terminfo_fixture.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace newexp::testing {

std::optional<Terminfo> terminfo_entry(const char* term) {
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  std::optional<Terminfo> terminfo = Terminfo::load(term, null_fd);
  if (null_fd >= 0) close(null_fd);
  if (terminfo && terminfo->name() != term) terminfo.reset();
  return terminfo;
}

CompiledTerminfo::CompiledTerminfo(const std::string& source) {
  std::string pattern = (std::filesystem::temp_directory_path() / "newexp-terminfo-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return;
  dir_ = name.data();
  const std::string source_file = dir_ + "/entries.src";
  std::ofstream(source_file) << source;
  const std::string tic = "tic -x -o '" + dir_ + "' '" + source_file + "' 2>/dev/null";
  if (std::system(tic.c_str()) != 0) return;
  // Copied before setenv, which may invalidate the pointer; an empty optional means the variable
  // was unset.
  if (const char* previous = std::getenv("TERMINFO")) previous_terminfo_ = previous;
  setenv("TERMINFO", dir_.c_str(), 1);
  compiled_ = true;
}

CompiledTerminfo::~CompiledTerminfo() {
  if (compiled_) {
    if (previous_terminfo_) {
      setenv("TERMINFO", previous_terminfo_->c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
  }
  // The error_code overload reports a failed removal without throwing, which matters in a
  // destructor.
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace newexp::testing
