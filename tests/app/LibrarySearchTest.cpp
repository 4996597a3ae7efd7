// The real program loads the system libraries it names from System32 only: a library of the
// same name in its own folder or the current folder is never loaded.
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 15000) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (pred()) return true;
    ::Sleep(50);
  }
  return false;
}

// The class names of every window of the process, children included.
std::vector<std::wstring> WindowClassesOf(DWORD processId) {
  struct Search { DWORD processId; std::vector<std::wstring> classes; } search{processId, {}};
  ::EnumWindows(
      [](HWND top, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(top, &owner);
        if (owner != s->processId) return TRUE;
        wchar_t cls[64] = {};
        ::GetClassNameW(top, cls, 64);
        s->classes.push_back(cls);
        ::EnumChildWindows(
            top,
            [](HWND wnd, LPARAM l) -> BOOL {
              wchar_t c[64] = {};
              ::GetClassNameW(wnd, c, 64);
              reinterpret_cast<Search*>(l)->classes.push_back(c);
              return TRUE;
            },
            lParam);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.classes;
}

bool Has(const std::vector<std::wstring>& classes, const wchar_t* cls) {
  for (const auto& c : classes)
    if (_wcsicmp(c.c_str(), cls) == 0) return true;
  return false;
}

// The survivors' report holds a rich edit: the program loads Msftedit.dll by name for it. A
// planted Msftedit.dll waits beside the program, which also runs with that folder as its current
// one.
TEST(LibrarySearch, PlantedSystemLibraryBesideTheProgramIsNeverLoaded) {
  TempDir folder;
  const std::wstring program = folder / L"Tamberlock.exe";
  ASSERT_TRUE(::CopyFileW(ProgramBesideTest(L"Tamberlock.exe").c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW(ProgramBesideTest(L"planted\\msftedit.dll").c_str(), (folder / L"msftedit.dll").c_str(), FALSE));
  const std::wstring held = folder / L"held.txt";
  MakeFile(held, "kept");
  // Held with no sharing: the job cannot open it, and the report names it.
  tk::UniqueKernelHandle holder(::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  std::wstring cmd = L"\"" + program + L"\" \"" + held + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.Path().c_str(), &si, &pi));
  tk::UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  struct EndProgram {
    HANDLE process;
    ~EndProgram() {
      ::TerminateProcess(process, 0);
      ::WaitForSingleObject(process, 10000);
    }
  } end{process.Get()};

  HWND confirmation = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    confirmation = ::FindWindowW(nullptr, L"Confirm");
    return confirmation && ::IsWindowVisible(confirmation);
  }));
  HWND yes = ::FindWindowExW(confirmation, nullptr, L"Button", L"&Yes");
  ASSERT_TRUE(yes);
  ::PostMessageW(yes, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return Has(WindowClassesOf(pi.dwProcessId), L"RICHEDIT50W"); }))
      << "the report shows its text in System32's Msftedit.dll rich edit";
  EXPECT_FALSE(Exists(folder / L"planted library loaded.txt")) << "the planted library was loaded";
}

}  // namespace
