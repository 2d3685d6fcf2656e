// Loaded into every program on the desktop through the system-wide hook that
// refuse_timers.exe sets. In the program named by QUORVEL_REFUSE_TIMERS (its file name,
// e.g. quorvel.exe) it points the program's own imported SetTimer at a stand-in that
// refuses every timer, as Windows does when it has none left. Nothing else changes: the
// program on disk is untouched, and every other program loads this and carries on.

#include <windows.h>

#include <cwchar>

namespace {

UINT_PTR WINAPI refusedSetTimer(HWND /*window*/, UINT_PTR /*id*/, UINT /*interval*/,
                                TIMERPROC /*proc*/) {
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return 0;
}

bool isTarget() {
  wchar_t wanted[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QUORVEL_REFUSE_TIMERS", wanted, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return false;
  }
  wchar_t path[MAX_PATH];
  const DWORD pathLength = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (pathLength == 0 || pathLength >= MAX_PATH) {
    return false;
  }
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p != L'\0'; ++p) {
    if (*p == L'\\' || *p == L'/') {
      name = p + 1;
    }
  }
  return _wcsicmp(name, wanted) == 0;
}

// Every import address slot of the main module that holds SetTimer gets the stand-in.
// By the time a hook loads this, the program's imports are all bound.
int redirectSetTimer() {
  const auto real =
      reinterpret_cast<ULONG_PTR>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetTimer"));
  if (real == 0) {
    return 0;
  }
  auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    return 0;
  }
  int redirected = 0;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       d->Name != 0; ++d) {
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
         slot->u1.Function != 0; ++slot) {
      if (slot->u1.Function != real) {
        continue;
      }
      DWORD old;
      if (VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old)) {
        slot->u1.Function = reinterpret_cast<ULONG_PTR>(&refusedSetTimer);
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
        ++redirected;
      }
    }
  }
  return redirected;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK passOn(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  // No stand-in, no test: end the program with 3 before it can pass for one refused.
  if (reason == DLL_PROCESS_ATTACH && isTarget() && redirectSetTimer() == 0) {
    ExitProcess(3);
  }
  return TRUE;
}
