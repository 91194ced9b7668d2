#include "platform/windows/win32_keyboard.hpp"

#include <algorithm>
#include <array>

#include "platform/windows/win32_ctrl_handler.hpp"
#include "platform/windows/win32_key_event.hpp"
#include "platform/windows/win32_streams.hpp"

namespace newexp::win32 {
namespace {

ConsoleKeyEvent key_event_of(const KEY_EVENT_RECORD& record) {
  ConsoleKeyEvent event;
  event.key_down = record.bKeyDown != FALSE;
  event.repeat_count = record.wRepeatCount;
  event.virtual_key = record.wVirtualKeyCode;
  event.scan_code = record.wVirtualScanCode;
  event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
  event.control_state = record.dwControlKeyState;
  return event;
}

}  // namespace

void Win32Keyboard::read_events() {
  std::array<INPUT_RECORD, 64> records;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
      broken_ = true;
      return;
    }
    if (waiting == 0) return;
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &count)) {
      broken_ = true;
      return;
    }
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (on_resize) on_resize();
        continue;
      }
      if (record.EventType != KEY_EVENT) continue;
      const ConsoleKeyEvent event = key_event_of(record.Event.KeyEvent);
      // Ctrl-Break is taken from the control handler, which the console always tells.
      if (event.virtual_key == vk::Cancel) continue;
      const std::optional<KeyPress> press = key_press_for(event);
      if (!press) continue;
      for (int n = 0; n < std::max<int>(1, event.repeat_count); ++n) queue_.push_back(*press);
    }
  }
}

void Win32Keyboard::pump(DWORD timeout_ms) {
  const std::array<HANDLE, 2> handles = {input_, control_key_event()};
  const DWORD waited = broken_ ? WaitForSingleObject(handles[1], timeout_ms)
                               : WaitForMultipleObjects(2, handles.data(), FALSE, timeout_ms);
  if (waited == WAIT_FAILED) return;
  // The keys typed before a break come before it.
  if (!broken_) read_events();
  while (const std::optional<KeyPress> press = take_control_key()) queue_.push_back(*press);
}

std::optional<KeyPress> Win32Keyboard::next_key(WaitForKey wait) {
  while (queue_.empty()) {
    pump(wait == WaitForKey::Yes ? INFINITE : 0);
    if (wait == WaitForKey::No) break;
    if (queue_.empty() && broken_) fail("read the console", GetLastError());
  }
  if (queue_.empty()) return std::nullopt;
  const KeyPress press = queue_.front();
  queue_.pop_front();
  return press;
}

void Win32Keyboard::discard_typeahead() {
  pump(0);
  queue_.clear();
  discard_control_keys();
}

void Win32Keyboard::wait_for_input(int timeout_ms) {
  if (!queue_.empty()) return;
  pump(static_cast<DWORD>(timeout_ms));
}

void Win32Keyboard::pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace newexp::win32
