// tamberlock-cli: the shredding engine for scripts, administrators and scheduled tasks.
#include "cli/CliCommands.h"
#include "cli/Console.h"

#include <windows.h>

#ifdef TAMBERLOCK_TEST_HOOKS
#include "engine/Shredder.h"

#include <cstdlib>
#include <string>

// Test builds only: TAMBERLOCK_TEST_FLIP_BYTE=<offset> corrupts each target after its last
// pass; TAMBERLOCK_TEST_LAST_PASS_COPY=<file> keeps a copy of what the last pass wrote.
static void InstallTestHooks() {
  const wchar_t* flip = _wgetenv(L"TAMBERLOCK_TEST_FLIP_BYTE");
  const wchar_t* copy = _wgetenv(L"TAMBERLOCK_TEST_LAST_PASS_COPY");
  const long long offset = flip ? _wtoi64(flip) : -1;
  const std::wstring copyPath = copy ? copy : L"";
  TShredder::AfterLastPassHook() = [offset, copyPath](HANDLE h) {
    LARGE_INTEGER at{};
    if (!copyPath.empty()) {
      std::string bytes(1 << 20, '\0');
      DWORD got = 0;
      ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
      ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
      HANDLE out = ::CreateFileW(copyPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      ::WriteFile(out, bytes.data(), got, &written, nullptr);
      ::CloseHandle(out);
    }
    if (offset >= 0) {
      at.QuadPart = offset;
      unsigned char b = 0;
      DWORD n = 0;
      ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
      ::ReadFile(h, &b, 1, &n, nullptr);
      b ^= 0xFF;
      ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
      ::WriteFile(h, &b, 1, &n, nullptr);
      ::FlushFileBuffers(h);
    }
  };
}
#endif

// Wildcards are expanded by the program itself (never across links, and a pattern that matches
// nothing is reported), not by the C runtime.
extern "C" {
int _dowildcard = 0;
}

// The program may run elevated: a DLL loaded by name comes from System32 only, never from the
// current folder or one a user can write to. Windows 7 without its loader update lacks the
// call; there the current folder at least leaves the search.
static void LoadSystemLibrariesFromSystem32Only() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  const auto set = reinterpret_cast<TSetDefaultDllDirectories>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) ::SetDllDirectoryW(L"");
}

int wmain(int argc, wchar_t** argv) {
  LoadSystemLibrariesFromSystem32Only();
#ifdef TAMBERLOCK_TEST_HOOKS
  InstallTestHooks();
#endif
  InstallCancelHandler();
  std::vector<std::wstring> args(argv + 1, argv + argc);
  TCliOptions options;
  std::wstring error;
  if (!ParseCliArguments(args, options, error)) {
    WriteErr(L"tamberlock-cli: " + error + L"\n\n" + CliUsage());
    return kExitUsage;
  }
  try {
    return RunCliCommand(options);
  } catch (const std::exception& e) {
    WriteErr(L"tamberlock-cli: unexpected error: " + std::wstring(e.what(), e.what() + strlen(e.what())) + L"\n");
    return kExitSurvivors;
  }
}
