#include "platform/web/page_bridge.hpp"

#include <emscripten.h>

// The page's functions, on the module object it created the program with.
// clang-format off
EM_JS(void, newexp_page_write, (const char* data, int size), {
  Module["newexpWrite"](HEAPU8.slice(data, data + size));
});
EM_JS(int, newexp_page_typed_size, (), {
  return Module["newexpTypedSize"]();
});
EM_JS(void, newexp_page_take_typed, (char* buffer, int size), {
  Module["newexpTakeTyped"](HEAPU8.subarray(buffer, buffer + size));
});
EM_ASYNC_JS(void, newexp_page_wait_for_typed, (int timeout_ms), {
  await Module["newexpWaitForTyped"](timeout_ms);
});
EM_JS(void, newexp_page_ended, (int status), {
  Module["newexpEnded"](status);
});
// clang-format on

namespace newexp::page {

void write(std::string_view bytes) { newexp_page_write(bytes.data(), static_cast<int>(bytes.size())); }

std::string TypedBytes::take() {
  const int size = newexp_page_typed_size();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) newexp_page_take_typed(bytes.data(), size);
  return bytes;
}

void TypedBytes::wait(int timeout_ms) { newexp_page_wait_for_typed(timeout_ms); }

void ended(int status) { newexp_page_ended(status); }

}  // namespace newexp::page
