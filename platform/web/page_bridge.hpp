// The program's side of the page (page/page.js): the bytes for the terminal widget, the key bytes
// typed into it, and the end of the run. The page hands its functions in with the module.
#pragma once

#include <string>
#include <string_view>

#include "platform/web/web_keyboard.hpp"

namespace newexp::page {

// Hands bytes to the terminal widget.
void write(std::string_view bytes);

// The bytes that the widget sends for the keys typed. A wait lets the page run: the program is
// suspended there (ASYNCIFY) until a key comes or the time is up.
class TypedBytes final : public KeyBytes {
 public:
  std::string take() override;
  void wait(int timeout_ms) override;
};

// The run is over with `status`: the page keeps the last screen and offers to run again.
void ended(int status);

}  // namespace newexp::page
