// The real program in its own process: paths on the command line and from a second start,
// ten starts at once, another program holding the mutex's name, the confirmation it shows,
// and what "&Yes" and "&No" do.
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

using namespace testsupport;

namespace {

std::wstring TamberlockOnC() { return ProgramOnC(L"Tamberlock.exe"); }

// Starts the program from its copy on C with these arguments and returns the process handle.
tk::UniqueKernelHandle Start(const std::wstring& args) { return StartProgram(TamberlockOnC(), args); }

// Polls until pred holds or the time is up; returns the milliseconds it took, or -1.
template <typename Pred>
int WaitUntil(Pred pred, int timeoutMs = 10000) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    // pred is tried before the deadline check, so a pred that holds at the last moment still
    // counts; callers test the result with >= 0 because a timeout gives -1.
    if (pred()) return static_cast<int>(::GetTickCount() - start);
    // The unsigned tick difference stays right across a GetTickCount wrap before the cast to int.
    if (static_cast<int>(::GetTickCount() - start) > timeoutMs) return -1;
    ::Sleep(25);
  }
}

// Any class titled "Confirm"; a hidden one counts as absent.
HWND Confirmation() {
  HWND w = ::FindWindowW(nullptr, L"Confirm");
  return w && ::IsWindowVisible(w) ? w : nullptr;
}

// By title too: under Wine 8 FindWindowW can also return the untitled message-only window that
// listens while the program starts.
HWND MainWindow() { return ::FindWindowW(L"Varnholt.SingleInstDemo.1", L"Tamberlock"); }

void Press(HWND dialog, const wchar_t* caption) {
  HWND button = ::FindWindowExW(dialog, nullptr, L"Button", caption);
  // A fatal assertion here returns only from Press, not from the calling test.
  ASSERT_TRUE(button) << "no button";
  ::SendMessageW(button, BM_CLICK, 0, 0);
}

class ProgramProcess : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t appData[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, appData);
    ::DeleteFileW((std::wstring(appData) + L"\\Tamberlock\\settings.ini").c_str());
    // RegCreateKeyExW opens the Run key or creates it when absent; the handle closes when run goes
    // out of scope.
    tk::UniqueRegKey run;  // a first run: ticked options write, nothing asks
    ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                      KEY_READ, nullptr, run.Put(), nullptr);
  }
  void TearDown() override {
    // program joins the other starts so one loop ends them all; empty handles are skipped, and
    // each gets up to ten seconds to exit.
    others.push_back(std::move(program));
    for (auto& p : others)
      if (p) ::TerminateProcess(p.Get(), 0);
    for (auto& p : others)
      if (p) ::WaitForSingleObject(p.Get(), 10000);
  }
  tk::UniqueKernelHandle program;
  std::vector<tk::UniqueKernelHandle> others;  // further starts, ended with the test
  TempDir tmp;
};

TEST_F(ProgramProcess, PathOnTheCommandLineIsConfirmedThenDestroyed) {
  MakeFile(tmp / L"victim one.txt", "secret");
  // Taken before Start, so shownAfter includes process creation.
  const DWORD started = ::GetTickCount();
  program = Start(L"\"" + (tmp / L"victim one.txt") + L"\"");
  ASSERT_TRUE(program.Valid());
  ASSERT_GE(WaitUntil([] { return MainWindow() != nullptr; }), 0);
  ASSERT_GE(WaitUntil([] { return Confirmation() != nullptr; }), 0);
  const DWORD shownAfter = ::GetTickCount() - started;
  EXPECT_GE(shownAfter, 700u) << "about a second after start-up";
  EXPECT_TRUE(::GetWindowLongW(Confirmation(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(Exists(tmp / L"victim one.txt")) << "nothing happens before the answer";

  // Unanswered, it stays: no timer closes a confirmation that a real path opened.
  while (::GetTickCount() - started < 6500) ::Sleep(100);
  ASSERT_TRUE(Confirmation()) << "still open six seconds after start-up";

  Press(Confirmation(), L"&Yes");
  EXPECT_GE(WaitUntil([&] { return !Exists(tmp / L"victim one.txt"); }), 0);
  // The window hides once the job is done.
  EXPECT_GE(WaitUntil([] { return !::IsWindowVisible(MainWindow()); }), 0) << "the window went to the tray";
}

TEST_F(ProgramProcess, ForwardedPathsNoThenYes) {
  MakeFile(tmp / L"kept.txt", "k");
  MakeFile(tmp / L"later.txt", "l");
  program = Start(L"");
  ASSERT_GE(WaitUntil([] { return MainWindow() != nullptr; }), 0);
  ::Sleep(1500);  // past the start-up timers

  // A second start hands its path to the running instance and exits.
  tk::UniqueKernelHandle second = Start(L"\"" + (tmp / L"kept.txt") + L"\"");
  ASSERT_EQ(::WaitForSingleObject(second.Get(), 20000), WAIT_OBJECT_0);
  // 99 keeps a failed GetExitCodeProcess from passing as exit code 0.
  DWORD code = 99;
  ::GetExitCodeProcess(second.Get(), &code);
  EXPECT_EQ(code, 0u);
  ASSERT_GE(WaitUntil([] { return Confirmation() != nullptr; }), 0);
  Press(Confirmation(), L"&No");
  EXPECT_GE(WaitUntil([] { return Confirmation() == nullptr; }), 0);
  EXPECT_GE(WaitUntil([] { return !::IsWindowVisible(MainWindow()); }), 0);
  ::Sleep(300);
  EXPECT_TRUE(Exists(tmp / L"kept.txt")) << "\"&No\" keeps the file";

  tk::UniqueKernelHandle third = Start(L"\"" + (tmp / L"later.txt") + L"\"");
  ASSERT_EQ(::WaitForSingleObject(third.Get(), 20000), WAIT_OBJECT_0);
  ASSERT_GE(WaitUntil([] { return Confirmation() != nullptr; }), 0);
  Press(Confirmation(), L"&Yes");
  EXPECT_GE(WaitUntil([&] { return !Exists(tmp / L"later.txt"); }), 0);
  // The earlier "&No" removed kept.txt from the question, so the second "&Yes" leaves it alone.
  EXPECT_TRUE(Exists(tmp / L"kept.txt")) << "a later \"&Yes\" destroys only what it asked about";
}

// The first visible button with this caption anywhere inside the window.
HWND FindButton(HWND top, const std::wstring& caption) {
  // EnumChildWindows also visits grandchildren, so buttons nested in panels are found; the caption
  // must match exactly, mnemonic ampersand included.
  struct Search { const std::wstring* caption; HWND found; } search{&caption, nullptr};
  ::EnumChildWindows(
      top,
      [](HWND wnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        wchar_t cls[32] = {}, text[128] = {};
        ::GetClassNameW(wnd, cls, 32);
        ::GetWindowTextW(wnd, text, 128);
        if (_wcsicmp(cls, L"Button") == 0 && *s->caption == text && ::IsWindowVisible(wnd)) {
          s->found = wnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The number of rows of the first visible list view inside the window (the shred list).
int ListRows(HWND top) {
  HWND found = nullptr;
  ::EnumChildWindows(
      top,
      [](HWND wnd, LPARAM lParam) -> BOOL {
        wchar_t cls[32] = {};
        ::GetClassNameW(wnd, cls, 32);
        // Class names compare case-insensitively; hidden list views are skipped.
        if (_wcsicmp(cls, L"SysListView32") == 0 && ::IsWindowVisible(wnd)) {
          *reinterpret_cast<HWND*>(lParam) = wnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  // -1 when there is no list view, so it cannot be mistaken for an empty list (0).
  return found ? static_cast<int>(::SendMessageW(found, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

std::wstring StatusText(HWND top) {
  // With no status bar, bar is null, the send fails and the empty text is returned.
  HWND bar = ::FindWindowExW(top, nullptr, L"msctls_statusbar32", nullptr);
  wchar_t text[256] = {};
  ::SendMessageW(bar, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return text;
}

// Only REG_SZ values are read; size is in bytes, and any failure, wrong type included, gives
// "<missing>".
std::wstring RegString(HKEY root, const std::wstring& key, const wchar_t* value) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof(buf);
  if (::RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return L"<missing>";
  return buf;
}

TEST_F(ProgramProcess, ForwardedPathShreddedWithStart) {
  MakeFile(tmp / L"via start.txt", "s");
  program = Start(L"");
  ASSERT_GE(WaitUntil([] { return MainWindow() != nullptr; }), 0);
  ::Sleep(1500);
  tk::UniqueKernelHandle second = Start(L"\"" + (tmp / L"via start.txt") + L"\"");
  ASSERT_EQ(::WaitForSingleObject(second.Get(), 20000), WAIT_OBJECT_0);
  ASSERT_GE(WaitUntil([] { return Confirmation() != nullptr; }), 0);
  // The forwarded path is listed while the confirmation is still open.
  EXPECT_EQ(ListRows(MainWindow()), 1) << "the forwarded path is listed";
  HWND start = FindButton(MainWindow(), L"Start");
  ASSERT_TRUE(start);
  ::PostMessageW(start, BM_CLICK, 0, 0);  // "Start" asks first: its handler waits for the answer
  HWND question = nullptr;
  // The assignment inside the predicate keeps the handle it found.
  ASSERT_GE(WaitUntil([&] { return (question = ::FindWindowW(nullptr, L"Confirm destruction")) != nullptr; }), 0);
  std::wstring seen;
  ::EnumChildWindows(
      question,
      [](HWND child, LPARAM out) {
        wchar_t text[512] = {};
        ::GetWindowTextW(child, text, 512);
        *reinterpret_cast<std::wstring*>(out) += std::wstring(text) + L"\n";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_NE(seen.find(L"Destroy 1 file (1 bytes) with Simple zero-fill (1 pass)? This cannot be undone."),
            std::wstring::npos)
      << std::string(seen.begin(), seen.end());
  EXPECT_TRUE(Exists(tmp / L"via start.txt")) << "nothing is destroyed before the answer";
  ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  EXPECT_GE(WaitUntil([&] { return !Exists(tmp / L"via start.txt"); }), 0);
  EXPECT_GE(WaitUntil([] { return ListRows(MainWindow()) == 0; }), 0) << "the list is empty after the job";
  // The status text is compared verbatim.
  EXPECT_GE(WaitUntil([] {
              return StatusText(MainWindow()) == L"Successfuly Erased....    (1) Files Deleted  (0) Folders Deleted";
            }),
            0)
      << std::string(StatusText(MainWindow()).begin(), StatusText(MainWindow()).end());
}

TEST_F(ProgramProcess, ShellEntriesAfterStartUpAndSettingsAfterExit) {
  wchar_t appData[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, appData);
  const std::wstring settings = std::wstring(appData) + L"\\Tamberlock\\settings.ini";
  program = Start(L"");
  ASSERT_GE(WaitUntil([] { return MainWindow() != nullptr; }), 0);
  const std::wstring exe = TamberlockOnC();
  // The Run value carries /start; the verbs' commands pass the chosen item as "%1".
  EXPECT_GE(WaitUntil([&] {
              return RegString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tamberlock") ==
                     L"\"" + exe + L"\" /start";
            }),
            0);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, L"Software\\Classes\\*\\shell\\Tamberlock\\command", nullptr),
            L"\"" + exe + L"\" \"%1\"");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, L"Software\\Classes\\Folder\\shell\\Tamberlock\\command", nullptr),
            L"\"" + exe + L"\" \"%1\"");

  // File > Exit from the keyboard: Alt+F opens the menu, E picks "&Exit". The menu's own loop
  // may need a moment to start, so try a few times.
  bool ended = false;
  // Up to five attempts, each waiting three seconds for the process to end.
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    ::SetForegroundWindow(MainWindow());
    ::PostMessageW(MainWindow(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
    ::Sleep(700);
    ::PostMessageW(MainWindow(), WM_KEYDOWN, 'E', 0);
    ::PostMessageW(MainWindow(), WM_CHAR, 'e', 0);
    ended = ::WaitForSingleObject(program.Get(), 3000) == WAIT_OBJECT_0;
    // Escape closes a menu left open before the next attempt.
    if (!ended) ::PostMessageW(MainWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
  }
  ASSERT_TRUE(ended) << "Exit ends the program";
  // Reset after the exit so TearDown does not terminate a process that already ended.
  program.Reset();
  struct Key { const wchar_t* section; const wchar_t* key; };
  // Every one of these keys must be in the settings file written at exit.
  for (Key k : {Key{L"Form1", L"ComboBox1"}, Key{L"Form1", L"ckSilentOverwriteDriveFreeSpace"}, Key{L"Form1", L"ComboBox3"},
                Key{L"Options", L"CheckBox6"}, Key{L"Options", L"CheckBox7"}, Key{L"Options", L"CheckBox8"},
                Key{L"Options", L"CheckBox9"}, Key{L"Options", L"CheckBox10"}, Key{L"Options", L"CheckBox2"},
                Key{L"Options", L"CheckBox3"}, Key{L"Options", L"CheckBox4"}, Key{L"Options", L"ckSilentDestroyFileDir"},
                Key{L"Options", L"ComboBox1"}, Key{L"Options", L"CheckBox1"}, Key{L"Options", L"CheckBox5"},
                Key{L"Options", L"ComboBox3"}}) {
    wchar_t value[64] = {};
    ::GetPrivateProfileStringW(k.section, k.key, L"<missing>", value, 64, settings.c_str());
    EXPECT_STRNE(value, L"<missing>") << std::string(k.key, k.key + wcslen(k.key));
  }
  wchar_t value[64] = {};
  ::GetPrivateProfileStringW(L"Options", L"CheckBox6", L"", value, 64, settings.c_str());
  EXPECT_STREQ(value, L"1");
}

// The lines of the question's list of entries.
std::vector<std::wstring> QuestionLines() {
  HWND list = ::FindWindowExW(Confirmation(), nullptr, L"ListBox", nullptr);
  std::vector<std::wstring> lines;
  const int count = list ? static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    // Sized for the length plus the terminator, then cut to the count LB_GETTEXT returns.
    std::wstring line(::SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
    line.resize(::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data())));
    lines.push_back(line);
  }
  return lines;
}

int CountWindows(const wchar_t* cls, const wchar_t* title) {
  int n = 0;
  // Only visible top-level windows count; a null class matches any class.
  for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, cls, title)) != nullptr;) n += ::IsWindowVisible(w) ? 1 : 0;
  return n;
}

// As Explorer starts the program for the chosen files, one process per file, with no instance
// running yet: the window waits until the paths stop arriving, then asks once about all of them.
class SimultaneousStarts : public ProgramProcess, public testing::WithParamInterface<int> {};

TEST_P(SimultaneousStarts, ListEveryEntryBehindOneQuestion) {
  const int count = GetParam();
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(L"chosen " + std::to_wstring(i) + L".txt");
    MakeFile(tmp / names.back(), "secret " + std::to_string(i));
  }
  for (const auto& name : names) {
    // All started before any check, so they race to become the instance.
    others.push_back(Start(L"\"" + (tmp / name) + L"\""));
    ASSERT_TRUE(others.back().Valid());
  }
  // All but one hand over and end with exit code 0; one stays.
  auto stillRunning = [this] {
    int n = 0;
    // A zero-timeout wait that gives WAIT_TIMEOUT means the process is still running.
    for (auto& p : others) n += ::WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT ? 1 : 0;
    return n;
  };
  // The timeout grows with the count: 36000 ms for 10 starts, 90000 ms for 100.
  ASSERT_GE(WaitUntil([&] { return stillRunning() == 1; }, 30000 + 600 * count), 0) << stillRunning() << " still running";
  for (auto& p : others) {
    // The one that stays is skipped; every other start must have ended with code 0.
    if (::WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT) continue;
    DWORD code = 99;
    ::GetExitCodeProcess(p.Get(), &code);
    EXPECT_EQ(code, 0u);
  }

  // The question shows once the paths have stopped coming, and names them all from the start.
  ASSERT_GE(WaitUntil([] { return Confirmation() != nullptr; }, 15000), 0);
  EXPECT_EQ(QuestionLines().size(), static_cast<size_t>(count)) << "entries when the question first showed";
  ::Sleep(1500);
  // Still the same count after 1.5 s: no path arrived after the question showed.
  EXPECT_EQ(QuestionLines().size(), static_cast<size_t>(count));
  EXPECT_EQ(CountWindows(nullptr, L"Confirm"), 1) << "one question";
  EXPECT_EQ(CountWindows(L"Varnholt.SingleInstDemo.1", L"Tamberlock"), 1) << "one main window";
  EXPECT_EQ(ListRows(MainWindow()), count);
  std::vector<std::wstring> lines = QuestionLines();
  // Each line starts with the file name and " (", and each name appears once.
  for (const auto& name : names)
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.rfind(name + L" (", 0) == 0; }), 1)
        << std::string(name.begin(), name.end()) << " named once";

  Press(Confirmation(), L"&Yes");
  for (const auto& name : names)
    EXPECT_GE(WaitUntil([&] { return !Exists(tmp / name); }, 30000), 0) << std::string(name.begin(), name.end());
}

// Ten as before; a hundred as a large selection with the verb's "Player" model.
INSTANTIATE_TEST_SUITE_P(Explorer, SimultaneousStarts, testing::Values(10, 100),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Files"; });

// Another program owns a mutex of the program's name, as this test does here.
class TMutexHolder {
 public:
  // With ERROR_ALREADY_EXISTS the mutex was made elsewhere and this object does not own it;
  // GetLastError must be read right after CreateMutexW.
  TMutexHolder() : FMutex(::CreateMutexW(nullptr, TRUE, L"My_Unique_Application_Mutex_Name")) {
    FOwned = FMutex && ::GetLastError() != ERROR_ALREADY_EXISTS;
  }
  ~TMutexHolder() {
    // Released only when owned; the handle itself closes with FMutex.
    if (FOwned) ::ReleaseMutex(FMutex.Get());
  }
  bool Owned() const { return FOwned; }

 private:
  tk::UniqueKernelHandle FMutex;
  bool FOwned = false;
};

TEST_F(ProgramProcess, ForeignMutexHolderBlocksNothing) {
  TMutexHolder holder;
  ASSERT_TRUE(holder.Owned()) << "no instance may run before this test";
  MakeFile(tmp / L"first.txt", "1");
  MakeFile(tmp / L"second.txt", "2");
  const DWORD started = ::GetTickCount();
  program = Start(L"\"" + (tmp / L"first.txt") + L"\"");
  ASSERT_TRUE(program.Valid());
  ASSERT_GE(WaitUntil([] { return MainWindow() && ::IsWindowVisible(MainWindow()); }, 25000), 0)
      << "the program started and shows its window";
  const DWORD shownAfter = ::GetTickCount() - started;
  // At least nine seconds: it waited for a window from the mutex's holder before starting on its
  // own.
  EXPECT_GE(shownAfter, 9000u) << "it waited about ten seconds for the holder's window";
  ASSERT_GE(WaitUntil([] { return Confirmation() != nullptr; }), 0);
  EXPECT_EQ(ListRows(MainWindow()), 1);

  // The next start finds that window at once and hands over to it.
  const DWORD secondStarted = ::GetTickCount();
  tk::UniqueKernelHandle second = Start(L"\"" + (tmp / L"second.txt") + L"\"");
  ASSERT_EQ(::WaitForSingleObject(second.Get(), 20000), WAIT_OBJECT_0);
  // Under five seconds: no such wait on the second start.
  EXPECT_LT(::GetTickCount() - secondStarted, 5000u);
  DWORD code = 99;
  ::GetExitCodeProcess(second.Get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_GE(WaitUntil([] { return ListRows(MainWindow()) == 2; }), 0);
  // Both paths end up in the same question.
  EXPECT_GE(WaitUntil([] { return QuestionLines().size() == 2; }), 0) << "the question names both";
}

}  // namespace
