// The Explorer verbs in the real program: "/recycle-bin" from the Recycle Bin's menu and
// "/wipe-free=X:\" from a drive's, each asking before anything happens; and their registry
// entries, written at start-up.
#include "engine/RecycleBin.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

using namespace testsupport;

namespace {

// Polls the predicate every 25 ms. It returns how many milliseconds passed before the predicate
// held, or -1 once more than timeoutMs have gone by, so callers check the result with >= 0. The
// tick difference is taken on the unsigned DWORDs before the cast, which keeps it right even if
// GetTickCount wraps during the wait.
template <typename Pred>
int WaitUntil(Pred pred, int timeoutMs = 15000) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (pred()) return static_cast<int>(::GetTickCount() - start);
    if (static_cast<int>(::GetTickCount() - start) > timeoutMs) return -1;
    ::Sleep(25);
  }
}

// The program's main window, found by its window class and title. FindWindowW searches top-level
// windows of every process, so the test process can reach the separate program it started.
HWND MainWindow() { return ::FindWindowW(L"Varnholt.SingleInstDemo.1", L"Tamberlock"); }

// Every text of the window and its children, one per line.
std::wstring TextsOf(HWND top) {
  wchar_t title[512] = {};
  ::GetWindowTextW(top, title, 512);
  // The title comes first. EnumChildWindows also visits children of children, so nested controls
  // add their texts too. Any text longer than its buffer is cut short.
  std::wstring seen = std::wstring(title) + L"\n";
  ::EnumChildWindows(
      top,
      [](HWND child, LPARAM out) {
        wchar_t text[1024] = {};
        ::GetWindowTextW(child, text, 1024);
        *reinterpret_cast<std::wstring*>(out) += std::wstring(text) + L"\n";
        // TRUE keeps the enumeration going, so every child is collected.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  return seen;
}

// A visible top-level window of another process that shows the text.
HWND WindowShowing(const std::wstring& text) {
  // The single LPARAM carries both the wanted text in and the found window out.
  struct Search { const std::wstring* text; HWND found; } search{&text, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM p) {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        // Windows of this test process and hidden windows are passed over, so only what the
        // started program puts on screen can match.
        if (pid == ::GetCurrentProcessId() || !::IsWindowVisible(w)) return TRUE;
        if (TextsOf(w).find(*s->text) == std::wstring::npos) return TRUE;
        s->found = w;
        // FALSE stops EnumWindows at the first match. With no match, found stays null.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Keeps only the low byte of each character, which is enough to print the ASCII texts in failure
// messages.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Layout: an 8-byte version 2 at 0, the 8-byte size at 8, bytes 16 to 23 left zero, the 4-byte
// character count including the terminator at 24, then the UTF-16 path at 28. For example,
// L"C:\\Users\\me\\old" has 15 characters, so chars is 16 and the record is 28 + 32 = 60 bytes.
std::string RecordV2(const std::wstring& original, int64_t size) {
  const uint32_t chars = static_cast<uint32_t>(original.size() + 1);
  std::string b(28 + chars * 2, '\0');
  const int64_t version = 2;
  std::memcpy(&b[0], &version, 8);
  std::memcpy(&b[8], &size, 8);
  std::memcpy(&b[24], &chars, 4);
  std::memcpy(&b[28], original.c_str(), chars * 2);
  return b;
}

// A null value name reads the key's default value. Any failure, including a missing key, a
// non-string type or text too long for the buffer, gives L"<missing>".
std::wstring RegString(const std::wstring& key, const wchar_t* value) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof(buf);
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"<missing>";
  return buf;
}

class ShellVerbs : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t appData[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, appData);
    ::DeleteFileW((std::wstring(appData) + L"\\Tamberlock\\settings.ini").c_str());  // every option at its default
    // The current user's bin folder is the SID-named folder under C:\$Recycle.Bin. Only its
    // entries may be counted or shredded.
    sid = recyclebin::CurrentUserSid();
    bin = L"C:\\$Recycle.Bin\\" + sid;
    // A folder named for a different SID, whose contents every test expects to find unchanged.
    decoy = L"C:\\$Recycle.Bin\\S-1-5-21-1111-2222-3333-1001";
    // Each test starts with no $Recycle.Bin at all and builds only what it needs.
    RemoveTree(L"C:\\$Recycle.Bin");
  }
  void TearDown() override {
    // Waiting for the killed program lets it release its handles before the tree is removed.
    if (program) {
      ::TerminateProcess(program.Get(), 0);
      ::WaitForSingleObject(program.Get(), 10000);
    }
    RemoveTree(L"C:\\$Recycle.Bin");
  }
  void Start(const std::wstring& args) {
    // ASSERT_TRUE inside Start ends only Start on failure, and TearDown copes with an empty
    // handle.
    program = StartProgram(ProgramOnC(L"Tamberlock.exe"), args);
    ASSERT_TRUE(program.Valid());
  }
  tk::UniqueKernelHandle program;
  std::wstring sid, bin, decoy;
};

TEST_F(ShellVerbs, RecycleBinVerbAsksWithCountAndSizeThenShreds) {
  MakeDir(L"C:\\$Recycle.Bin");
  MakeDir(bin);
  MakeFile(bin + L"\\$RQ1W2E3.txt", std::string(3000, 'S'));
  MakeFile(bin + L"\\$IQ1W2E3.txt", RecordV2(L"C:\\Users\\me\\secret.txt", 3000));
  MakeDir(bin + L"\\$RR4T5Y6");
  MakeFile(bin + L"\\$RR4T5Y6\\inner.txt", std::string(1000, 'I'));
  MakeFile(bin + L"\\$IR4T5Y6", RecordV2(L"C:\\Users\\me\\old", 1000));
  MakeDir(decoy);
  MakeFile(decoy + L"\\$RDECOY1.txt", "theirs");

  Start(L"/recycle-bin");
  HWND question = nullptr;
  // The wait also stores the dialog in question for the checks below.
  ASSERT_GE(WaitUntil([&] { return (question = WindowShowing(L"in the Recycle Bin?")) != nullptr; }), 0);
  EXPECT_NE(TextsOf(question).find(L"Shred 2 items (3.9 KB) in the Recycle Bin?"), std::wstring::npos)
      << Narrow(TextsOf(question));
  EXPECT_TRUE(Exists(bin + L"\\$RQ1W2E3.txt")) << "nothing happens before the answer";
  ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  // PostMessageW does not block this thread while the program shreds. The wait checks one file
  // from each entry, and the remaining checks follow once those are gone.
  EXPECT_GE(WaitUntil([&] { return !Exists(bin + L"\\$RQ1W2E3.txt") && !Exists(bin + L"\\$IR4T5Y6"); }), 0);
  EXPECT_FALSE(Exists(bin + L"\\$IQ1W2E3.txt"));
  EXPECT_FALSE(Exists(bin + L"\\$RR4T5Y6"));
  EXPECT_EQ(ReadFileBytes(decoy + L"\\$RDECOY1.txt"), "theirs");
}

TEST_F(ShellVerbs, AnEmptyRecycleBinSaysSoAndDoesNothing) {
  // Only the bin root and the other SID's folder exist. The current user's folder is absent, and
  // the program must treat that as an empty bin.
  MakeDir(decoy.substr(0, decoy.rfind(L'\\')));
  MakeDir(decoy);
  MakeFile(decoy + L"\\$RDECOY1.txt", "theirs");
  Start(L"/recycle-bin");
  HWND message = nullptr;
  ASSERT_GE(WaitUntil([&] { return (message = WindowShowing(L"The Recycle Bin is empty.")) != nullptr; }), 0);
  EXPECT_EQ(WindowShowing(L"in the Recycle Bin?"), nullptr) << "no question";
  EXPECT_EQ(ReadFileBytes(decoy + L"\\$RDECOY1.txt"), "theirs");
}

TEST_F(ShellVerbs, DriveVerbOpensTheDriveWipePageWithThatDriveAndAsks) {
  Start(L"/wipe-free=C:\\");
  HWND question = nullptr;
  ASSERT_GE(WaitUntil([&] { return (question = WindowShowing(L"Wipe the free space of this drive with")) != nullptr; }), 0);
  const std::wstring text = TextsOf(question);
  // The question lists each drive on its own indented line, starting with the drive letter.
  EXPECT_NE(text.find(L"    C: ("), std::wstring::npos) << Narrow(text);
  // The page is open, with C: alone ticked.
  HWND list = nullptr;
  ::EnumChildWindows(
      MainWindow(),
      [](HWND w, LPARAM out) {
        // The drive list is the visible list view with check boxes. Returning FALSE on the first
        // one ends the search.
        wchar_t cls[32] = {};
        ::GetClassNameW(w, cls, 32);
        if (_wcsicmp(cls, L"SysListView32") == 0 && ::IsWindowVisible(w) &&
            (::SendMessageW(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  ASSERT_TRUE(list) << "the Drive Wipe page is shown";
  // The list's texts cannot be read across processes; the question above names the ticked one.
  int ticked = 0;
  // These messages pass no pointers, so they work across processes. The state image index sits in
  // bits 12 to 15. For check boxes, 1 means unticked and 2 means ticked.
  for (int i = 0; i < static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); ++i)
    ticked += ((::SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
  EXPECT_EQ(ticked, 1);
  ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
  EXPECT_GE(WaitUntil([&] { return WindowShowing(L"Wipe the free space of this drive with") == nullptr; }), 0);
  ::Sleep(500);
  // The half-second pause gives a wipe time to start and report, in case "No" had started one
  // anyway.
  EXPECT_EQ(WindowShowing(L"The free space of C:"), nullptr) << "No wipes nothing";
}

TEST_F(ShellVerbs, VerbsAreWrittenAtStartUp) {
  const std::wstring exe = ProgramOnC(L"Tamberlock.exe");
  const std::wstring classes = L"Software\\Classes\\";
  // Removing all four verb keys first means that whatever is found afterwards was written by this
  // start.
  for (const wchar_t* verb : {L"Drive\\shell\\Tamberlock", L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\Tamberlock",
                              L"*\\shell\\Tamberlock", L"Folder\\shell\\Tamberlock"})
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (classes + verb).c_str());
  ASSERT_EQ(RegString(classes + L"Drive\\shell\\Tamberlock", nullptr), L"<missing>");
  // Empty arguments make an ordinary start, which is when the verbs are written.
  Start(L"");
  // The Drive command is polled because it is written after the program starts. The shell puts the
  // chosen drive's path in place of %1.
  ASSERT_GE(WaitUntil([&] {
              return RegString(classes + L"Drive\\shell\\Tamberlock\\command", nullptr) ==
                     L"\"" + exe + L"\" /wipe-free=%1";
            }),
            0);
  EXPECT_EQ(RegString(classes + L"Drive\\shell\\Tamberlock", nullptr), L"Wipe free space with Tamberlock");
  const std::wstring binVerb = classes + L"CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\Tamberlock";
  EXPECT_EQ(RegString(binVerb, nullptr), L"Shred Recycle Bin with Tamberlock");
  EXPECT_EQ(RegString(binVerb + L"\\command", nullptr), L"\"" + exe + L"\" /recycle-bin");
  // For files and folders, only the MultiSelectModel value is checked.
  EXPECT_EQ(RegString(classes + L"*\\shell\\Tamberlock", L"MultiSelectModel"), L"Player");
  EXPECT_EQ(RegString(classes + L"Folder\\shell\\Tamberlock", L"MultiSelectModel"), L"Player");
}

}  // namespace
