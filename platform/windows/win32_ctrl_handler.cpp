#include "platform/windows/win32_ctrl_handler.hpp"

#include <atomic>
#include <deque>
#include <mutex>

namespace newexp::win32 {
namespace {

// The system calls the handler on a thread of its own, so the waiting keys are locked.
std::mutex waiting_lock;
std::deque<KeyPress> waiting;
HANDLE waiting_signal = nullptr;
HANDLE main_thread = nullptr;
std::atomic<RestoreFunction> close_restore{nullptr};

BOOL WINAPI on_control_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
      {
        const std::lock_guard<std::mutex> lock(waiting_lock);
        waiting.push_back(event == CTRL_C_EVENT ? KeyPress::character(3) : KeyPress::ctrl_break());
        SetEvent(waiting_signal);
      }
      // A read of redirected standard input waits no longer: the break comes first.
      if (main_thread != nullptr) CancelSynchronousIo(main_thread);
      return TRUE;
    }
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (RestoreFunction restore = close_restore.exchange(nullptr)) restore();
      ExitProcess(0);
    default: return FALSE;
  }
}

}  // namespace

void install_ctrl_handler(bool cuts_stream_reads) {
  waiting_signal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (cuts_stream_reads) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  }
  SetConsoleCtrlHandler(on_control_event, TRUE);
}

void remove_ctrl_handler() {
  SetConsoleCtrlHandler(on_control_event, FALSE);
  close_restore.store(nullptr);
}

HANDLE control_key_event() { return waiting_signal; }

std::optional<KeyPress> take_control_key() {
  const std::lock_guard<std::mutex> lock(waiting_lock);
  if (waiting.empty()) return std::nullopt;
  const KeyPress press = waiting.front();
  waiting.pop_front();
  if (waiting.empty()) ResetEvent(waiting_signal);
  return press;
}

void discard_control_keys() {
  const std::lock_guard<std::mutex> lock(waiting_lock);
  waiting.clear();
  ResetEvent(waiting_signal);
}

void set_close_restore(RestoreFunction restore) { close_restore.store(restore); }

}  // namespace newexp::win32
