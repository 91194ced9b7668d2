// Start and end in the page: the terminal widget is the screen and the keyboard; there are no
// redirected streams and no command line. At the end the screen stays as the program left it.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/session.hpp"
#include "console/console.hpp"
#include "platform/web/page_bridge.hpp"
#include "platform/web/web_keyboard.hpp"
#include "platform/web/web_terminal.hpp"

namespace {

using namespace newexp;

int run() {
  page::TypedBytes typed;
  WebKeyboard keyboard(typed);
  WebTerminal terminal(page::write);

  ConsoleSetup setup;
  setup.display = &terminal;
  setup.keyboard = &keyboard;
  Console console(setup);

  const int status = run_session(console);
  const Position p = console.position();
  terminal.finish(p.row, std::min(p.col, console.screen().width()));
  return status;
}

}  // namespace

int main() {
  int status = 1;
  try {
    status = run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "newexp: %s\n", e.what());
  }
  page::ended(status);
  return status;
}
