// Runs a program in this console and tells whether it left the console as it found it: the input and
// output modes, the cursor's size and visibility, and the text attribute.
//   console_state [--stdin FILE] PROGRAM
// A distinctive state is set first, so that a program that puts back fixed values is caught too.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct ConsoleState {
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
};

ConsoleState read_state(HANDLE in, HANDLE out) {
  ConsoleState s;
  GetConsoleMode(in, &s.input_mode);
  GetConsoleMode(out, &s.output_mode);
  GetConsoleCursorInfo(out, &s.cursor);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  s.attributes = info.wAttributes;
  return s;
}

const char* kept(bool same) { return same ? "kept" : "CHANGED"; }

// The control events are the program's: this process only waits for it.
BOOL WINAPI outlive_control_events(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* stdin_file = nullptr;
  int first = 1;
  if (argc > 3 && std::wstring(argv[1]) == L"--stdin") {
    stdin_file = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: console_state [--stdin FILE] PROGRAM\n");
    return 2;
  }
  SetConsoleCtrlHandler(outlive_control_events, TRUE);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  SetConsoleMode(out, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  const CONSOLE_CURSOR_INFO cursor{77, TRUE};
  SetConsoleCursorInfo(out, &cursor);
  SetConsoleTextAttribute(out, FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  const ConsoleState before = read_state(in, out);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE file = nullptr;
  if (stdin_file != nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    file = CreateFileW(stdin_file, GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = file;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  std::wstring command = L"\"" + std::wstring(argv[first]) + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "console_state: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  const ConsoleState after = read_state(in, out);

  // The report goes on a line of its own below whatever the program left on the screen.
  SetConsoleTextAttribute(out, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  std::printf("\nstatus %lu: input mode %s, output mode %s, cursor %s, attribute %s\n", status,
              kept(before.input_mode == after.input_mode), kept(before.output_mode == after.output_mode),
              kept(before.cursor.dwSize == after.cursor.dwSize && before.cursor.bVisible == after.cursor.bVisible),
              kept(before.attributes == after.attributes));
  std::fflush(stdout);
  return 0;
}
