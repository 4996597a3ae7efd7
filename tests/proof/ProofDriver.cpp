// Drives the proofs on a real file system:
//   proof_driver shred <path>...        starts Tamberlock.exe with the paths and answers "&Yes"
//   proof_driver wipe <letter> [gutmann] wipes the drive's free space with the program's engine
//   proof_driver sid                     prints the user's SID (the Recycle Bin's folder name)
//   proof_driver restart                 starts Tamberlock.exe, waits for its window and prints
//                                        the status bar
// Exit code 0 when the step did what it should.
#include "engine/RecycleBin.h"
#include "engine/Shredder.h"
#include "fsutil/Handles.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (pred()) return true;
    ::Sleep(50);
  }
  return false;
}

// Starts a copy of the program on C: (the build folder is not a drive of the prefix).
tk::UniqueKernelHandle StartProgram(const std::wstring& arguments) {
  wchar_t self[MAX_PATH] = {}, temp[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir = self;
  if (dir.rfind(L"unix\\", 0) == 0) dir = L"\\\\?\\" + dir;
  dir = dir.substr(0, dir.find_last_of(L'\\') + 1);
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring program = std::wstring(temp) + L"Tamberlock-proof.exe";
  ::CopyFileW((dir + L"Tamberlock.exe").c_str(), program.c_str(), FALSE);
  std::wstring cmd = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  ::CloseHandle(pi.hThread);
  return tk::UniqueKernelHandle(pi.hProcess);
}

void EndProgram(const tk::UniqueKernelHandle& process) {
  ::TerminateProcess(process.Get(), 0);
  ::WaitForSingleObject(process.Get(), 10000);
}

int Shred(const std::vector<std::wstring>& paths) {
  std::wstring arguments;
  for (const auto& p : paths) arguments += L" \"" + p + L"\"";
  tk::UniqueKernelHandle process = StartProgram(arguments);
  if (!process) return 2;
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = ::FindWindowW(nullptr, L"Confirm")) && ::IsWindowVisible(dialog); }, 15000);
  if (!dialog) {
    EndProgram(process);
    return 3;
  }
  // Posted: a job that ends in a report keeps its window busy, and the driver must not wait on it.
  ::PostMessageW(::FindWindowExW(dialog, nullptr, L"Button", L"&Yes"), BM_CLICK, 0, 0);
  const bool gone = WaitUntil(
      [&] {
        for (const auto& p : paths)
          if (::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
        return true;
      },
      60000);
  // The job scrubs the folders' indexes after its last entry: give it the time to finish.
  ::Sleep(2000);
  EndProgram(process);
  return gone ? 0 : 4;
}

int Wipe(wchar_t letter, const std::wstring& method) {
  TShredder engine;
  engine.SetMethod(method == L"gutmann" ? smGutmann : smZeros);
  const TShredOutcome outcome = engine.OverwriteDriveFreeSpace(std::wstring(1, letter), true);
  std::printf("wipe outcome %d\n", int(outcome));
  return outcome == soCompleted ? 0 : 5;
}

int Restart() {
  tk::UniqueKernelHandle process = StartProgram(L"");
  if (!process) return 2;
  HWND window = nullptr;
  WaitUntil([&] { return (window = ::FindWindowW(L"Varnholt.SingleInstDemo.1", nullptr)) && ::IsWindowVisible(window); }, 60000);
  wchar_t text[1024] = {};
  if (window) {
    HWND bar = ::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr);
    ::SendMessageW(bar, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  }
  EndProgram(process);
  char utf8[4096] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
  std::printf("status bar: %s\n", utf8);
  return window ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  const std::wstring mode = argv[1];
  if (mode == L"shred" && argc >= 3) return Shred(std::vector<std::wstring>(argv + 2, argv + argc));
  if (mode == L"wipe" && argc >= 3) return Wipe(argv[2][0], argc >= 4 ? argv[3] : L"");
  if (mode == L"restart") return Restart();
  if (mode == L"sid") {  // the user's SID as the program finds it, for planting a Recycle Bin
    const std::wstring sid = recyclebin::CurrentUserSid();
    std::printf("%ls\n", sid.c_str());
    return sid.empty() ? 6 : 0;
  }
  return 1;
}
