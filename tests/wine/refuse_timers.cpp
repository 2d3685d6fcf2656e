// Runs a program with every timer it asks for refused: sets a system-wide CBT hook from
// refuse_timers_hook.dll, which the system loads into each program that creates a window,
// starts PROGRAM (whose file name the caller also puts in QUORVEL_REFUSE_TIMERS), waits
// for it, removes the hook and prints "exit N" with the program's exit code.
// Usage: refuse_timers.exe PROGRAM.exe

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: refuse_timers.exe PROGRAM.exe\n", stderr);
    return 2;
  }
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll(self, length);
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"refuse_timers_hook.dll";
  const HMODULE module = LoadLibraryW(dll.c_str());
  const auto proc =
      module != nullptr
          ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "passOn")))
          : nullptr;
  const HHOOK hook = proc != nullptr ? SetWindowsHookExW(WH_CBT, proc, module, 0) : nullptr;
  if (hook == nullptr) {
    std::fprintf(stderr, "refuse_timers: no system-wide hook (error %lu)\n", GetLastError());
    return 3;
  }
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "refuse_timers: cannot start the program (error %lu)\n", GetLastError());
    UnhookWindowsHookEx(hook);
    return 3;
  }
  std::puts("started");
  std::fflush(stdout);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  UnhookWindowsHookEx(hook);
  std::printf("exit %lu\n", code);
  std::fflush(stdout);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
