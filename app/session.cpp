#include "app/session.hpp"

#include <cstdlib>
#include <string_view>

#include "app/newexp.hpp"

namespace newexp {
namespace {

// NO87 in the environment: a value that is not blank is written first, less its leading blanks.
void announce_no87(Console& console) {
  const char* value = std::getenv("NO87");
  if (value == nullptr) return;
  std::string_view text = value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty()) console.print_text(text, Ending::EndLine);
}

}  // namespace

int run_session(Console& console) {
  int status = 0;
  try {
    announce_no87(console);
    run_newexp(console);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  try {
    console.shutdown();
  } catch (const ProgramEnd& end) {
    if (status == 0) status = end.status;
  }
  return status;
}

}  // namespace newexp
