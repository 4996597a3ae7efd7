// The single-instance protocol: command-line splitting, the receiving end's rules, and real
// first and second processes exchanging their parameters.
#include "settings/ProgramInstance.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

using namespace testsupport;

namespace {

// One command line, paired with the parameters expected once the program name is removed.
struct SplitCase {
  const wchar_t* commandLine;
  std::vector<std::wstring> params;
};

class Split : public testing::TestWithParam<SplitCase> {};

// The cases show these rules. The program name is dropped whether it is quoted or not. An empty ""
// argument is dropped. Tabs and runs of spaces separate arguments. Quotes inside a word are
// removed and join the quoted text to it, and """" yields nothing.
TEST_P(Split, FollowsTheStartUpRules) { EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().params); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(
        SplitCase{L"prog.exe \"C:\\My Files\\a b.txt\" \"\" plain.txt", {L"C:\\My Files\\a b.txt", L"plain.txt"}},
        SplitCase{L"\"C:\\Program Files\\T\\prog.exe\" x", {L"x"}},
        SplitCase{L"prog", {}},
        SplitCase{L"prog a\tb  c", {L"a", L"b", L"c"}},
        SplitCase{L"prog C:\\\"quoted part\"\\x", {L"C:\\quoted part\\x"}},
        SplitCase{L"prog a \"\"\"\" b", {L"a", L"b"}}));

// Sends a copy-data record to a manager's receiving end and returns its reply.
LRESULT Receive(TSingleInstance& inst, ULONG_PTR signature, const void* data, DWORD bytes,
                std::vector<std::wstring>& got) {
  // Collects delivered strings into got. The reply is preset to 99, so an untouched result would
  // show up. HandleMessages claims every WM_COPYDATA here, and a refused record replies 0.
  got.clear();
  inst.SetOnProcessParam([&](const std::wstring& p) { got.push_back(p); });
  COPYDATASTRUCT record{signature, bytes, const_cast<void*>(data)};
  TMessage m{WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), 99};
  EXPECT_TRUE(inst.HandleMessages(nullptr, m));
  return m.Result;
}

TEST(ReceiveParameters, SignatureTerminatorsAndBounds) {
  TProgramInstance inst;
  std::vector<std::wstring> got;
  const wchar_t list[] = L"one\0two\0\0";
  // The literal holds 10 wide characters, or 20 bytes. Minus 2, that is 18 bytes, which drops the
  // implicit terminator and leaves "one\0two\0\0", ending in one explicit empty string. Reply 1
  // means the record was taken.
  EXPECT_EQ(Receive(inst, 0x4B7C2E91, list, sizeof(list) - 2, got), 1);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"one", L"two"}));

  // Signature 0 is refused: the reply is 0 and the handler is never called.
  EXPECT_EQ(Receive(inst, 0, list, sizeof(list) - 2, got), 0) << "another program's signature";
  EXPECT_TRUE(got.empty());

  // The first empty string ends the list, so "y" after the double null is never delivered.
  const wchar_t gap[] = L"x\0\0y\0\0";
  EXPECT_EQ(Receive(inst, 0x4B7C2E91, gap, sizeof(gap) - 2, got), 1);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"x"})) << "an empty string ends the list";

  // cbData ends inside "two": only the complete string is delivered, nothing beyond is read.
  EXPECT_EQ(Receive(inst, 0x4B7C2E91, list, 6 * 2, got), 1);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"one"}));

  // 7 bytes is not a whole number of wide characters, and a null data pointer is refused whatever
  // count it comes with.
  EXPECT_EQ(Receive(inst, 0x4B7C2E91, list, 7, got), 0) << "odd byte count";
  EXPECT_EQ(Receive(inst, 0x4B7C2E91, nullptr, 8, got), 0) << "no data";
  EXPECT_TRUE(got.empty());
}

// A record accepted before any handler exists is queued. The first SetOnProcessParam delivers the
// queue in order at once. A later handler gets nothing because the queue has been emptied.
TEST(ReceiveParameters, HeldUntilAHandlerIsSetThenDeliveredOnce) {
  TProgramInstance inst;
  const wchar_t list[] = L"early\0second\0\0";
  COPYDATASTRUCT record{0x4B7C2E91, sizeof(list) - 2, const_cast<wchar_t*>(list)};
  TMessage m{WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), 99};
  ASSERT_TRUE(inst.HandleMessages(nullptr, m));
  EXPECT_EQ(m.Result, 1) << "taken, though nobody handles it yet";

  std::vector<std::wstring> got, later;
  inst.SetOnProcessParam([&](const std::wstring& p) { got.push_back(p); });
  EXPECT_EQ(got, (std::vector<std::wstring>{L"early", L"second"}));
  inst.SetOnProcessParam([&](const std::wstring& p) { later.push_back(p); });
  EXPECT_TRUE(later.empty()) << "handed on once only";
}

// The derived class supplies its own window class name and a nonzero signature, while the base
// uses a generic class and signature 0. CreateParams copies the class name into the window's
// create parameters, which is how the tests below find the window by class.
TEST(SingleInst, ClassNameAndSignature) {
  TProgramInstance mine;
  TSingleInstance base;
  EXPECT_EQ(mine.MainWindowClassName(), L"Varnholt.SingleInstDemo.1");
  EXPECT_EQ(mine.CopyDataSignature(), 0x4B7C2E91u);
  EXPECT_EQ(base.MainWindowClassName(), L"SingleInst.MainWdw");
  EXPECT_EQ(base.CopyDataSignature(), 0u);
  tk::TCreateParams p;
  mine.CreateParams(p);
  EXPECT_EQ(p.WinClassName, L"Varnholt.SingleInstDemo.1");
}

// --- Finding a running instance's window ------------------------------------------------------

// Which windows of the program's class exist: the listening window of an instance that is still
// starting, and a window of another program that uses the same class name.
struct WindowsCase {
  // name becomes the test name suffix. receiver opens the running instance's listening window.
  // stranger creates an ordinary form of the same class. handedOver is the expected outcome.
  const char* name;
  bool receiver, stranger;
  bool handedOver;
};

class FindingTheInstance : public testing::TestWithParam<WindowsCase> {};

TEST_P(FindingTheInstance, OnlyAWindowOfOursTakesTheParameters) {
  const WindowsCase& c = GetParam();
  TProgramInstance running;
  // OpenReceiver creates a message-only window, which the check below finds only by searching
  // under HWND_MESSAGE.
  if (c.receiver) running.OpenReceiver();
  std::unique_ptr<tk::TForm> stranger;
  if (c.stranger) {
    tk::TCreateParams params;
    running.CreateParams(params);
    // The stranger lives in this process and uses the program's class name, but it refuses every
    // copy-data record.
    stranger = std::make_unique<tk::TForm>(nullptr, params);  // answers every copy-data with 0
  }
  if (c.receiver) {
    ASSERT_TRUE(running.ReceiverHandle());
    EXPECT_EQ(::FindWindowExW(HWND_MESSAGE, nullptr, L"Varnholt.SingleInstDemo.1", nullptr), running.ReceiverHandle())
        << "a message-only window of the class";
  }

  TProgramInstance starting;
  starting.SetParameters({L"C:\\a.txt", L"C:\\b c.txt"});
  // CanStartApp is false when a window of ours took the parameters, meaning this start should end.
  // It is true when only the stranger answered, because a reply of 0 does not count as a handover.
  EXPECT_EQ(starting.CanStartApp(), !c.handedOver);
  std::vector<std::wstring> got;
  // The handler is set after the send, so the parameters come from the receiver's queue, as in
  // HeldUntilAHandlerIsSetThenDeliveredOnce.
  running.SetOnProcessParam([&](const std::wstring& p) { got.push_back(p); });
  EXPECT_EQ(got, c.handedOver ? (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\b c.txt"}) : std::vector<std::wstring>{});
  running.CloseReceiver();
  EXPECT_EQ(running.ReceiverHandle(), nullptr);
}

// The third case shows the parameters still reach the receiver when a refusing window of the same
// class also exists.
INSTANTIATE_TEST_SUITE_P(Cases, FindingTheInstance,
                         testing::Values(WindowsCase{"ListeningWhileStarting", true, false, true},
                                         WindowsCase{"AnotherProgramsWindowOnly", false, true, false},
                                         WindowsCase{"AnotherProgramsWindowFirst", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Real processes ----------------------------------------------------------------------------

tk::UniqueKernelHandle Start(const std::wstring& args) {
  // Per EngineHelpers, the copy on C: is the one a command line can start.
  return StartProgram(ProgramOnC(L"single_instance_demo.exe"), args);
}

// The demo appends raw UTF-16 text with no byte-order mark, so the byte count halved is the
// character count.
std::wstring ReadRecord(const std::wstring& path) {
  const std::string bytes = ReadFileBytes(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

// The demo's main window. Under Wine 8 FindWindowW can also return the message-only window
// that listens while the demo starts, which has no title.
HWND DemoWindow() { return ::FindWindowW(L"Varnholt.SingleInstDemo.1", L"Single instance demo"); }

// Polls every 20 ms, up to 500 times (about 10 s). It matches the title as well as the class, so
// the untitled listening window is never returned.
HWND WaitForMainWindow() {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = DemoWindow()) return w;
    ::Sleep(20);
  }
  return nullptr;
}

TEST(SingleInstProcesses, SecondStartForwardsItsPathsThenRestores) {
  TempDir tmp;
  const std::wstring record = tmp / L"record.txt";
  ::SetEnvironmentVariableW(L"TAMBERLOCK_RECORD", record.c_str());
  tk::UniqueKernelHandle first = Start(L"");
  ASSERT_TRUE(first.Valid());
  HWND wnd = WaitForMainWindow();
  ASSERT_TRUE(wnd) << "the first instance's window never appeared";

  // Four arguments, of which the empty "" is dropped. So three param lines are expected, then one
  // "front" from the restore request the second start sends before exiting with 0.
  tk::UniqueKernelHandle second = Start(L"C:\\one.txt \"C:\\with blank\\two.txt\" \"\" C:\\three.txt");
  ASSERT_EQ(::WaitForSingleObject(second.Get(), 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  ::GetExitCodeProcess(second.Get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ReadRecord(record), L"param:C:\\one.txt\nparam:C:\\with blank\\two.txt\nparam:C:\\three.txt\nfront\n");

  // A start with no parameters still asks the running instance to restore, adding only "front".
  tk::UniqueKernelHandle third = Start(L"");
  ASSERT_EQ(::WaitForSingleObject(third.Get(), 20000), WAIT_OBJECT_0);
  EXPECT_EQ(ReadRecord(record),
            L"param:C:\\one.txt\nparam:C:\\with blank\\two.txt\nparam:C:\\three.txt\nfront\nfront\n")
      << "without parameters only the restore";

  // Another program's signature is turned away by the running instance.
  const wchar_t data[] = L"intruder\0\0";
  // Signature 0 is turned away with reply 0, so "intruder" never reaches the record.
  COPYDATASTRUCT foreign{0, sizeof(data), const_cast<wchar_t*>(data)};
  EXPECT_EQ(::SendMessageW(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&foreign)), 0);
  EXPECT_EQ(ReadRecord(record).find(L"intruder"), std::wstring::npos);

  ::PostMessageW(wnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(::WaitForSingleObject(first.Get(), 20000), WAIT_OBJECT_0);
  ::SetEnvironmentVariableW(L"TAMBERLOCK_RECORD", nullptr);
}

// A trailing piece without a newline is left out, so a line the demo is still appending is not
// counted half-written.
std::vector<std::wstring> RecordedLines(const std::wstring& record) {
  std::vector<std::wstring> lines;
  const std::wstring text = ReadRecord(record);
  for (size_t pos = 0, end; (end = text.find(L'\n', pos)) != std::wstring::npos; pos = end + 1)
    lines.push_back(text.substr(pos, end - pos));
  return lines;
}

// Demo processes started by a test; those still running at its end are ended, so that a failed
// check leaves none behind for the next test.
class TDemoProcesses {
 public:
  // A deque keeps the references returned by Start valid as more processes are added.
  TDemoProcesses() = default;
  TDemoProcesses(const TDemoProcesses&) = delete;
  TDemoProcesses& operator=(const TDemoProcesses&) = delete;
  // Every process still running when the test ends is terminated, then waited on for up to 5 s.
  ~TDemoProcesses() {
    for (auto& p : FProcesses)
      if (p && ::WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(p.Get(), 1);
        ::WaitForSingleObject(p.Get(), 5000);
      }
  }
  // ::Start is the free function above, not this member.
  tk::UniqueKernelHandle& Start(const std::wstring& args) { return FProcesses.emplace_back(::Start(args)); }
  std::deque<tk::UniqueKernelHandle>& All() { return FProcesses; }

 private:
  std::deque<tk::UniqueKernelHandle> FProcesses;
};

// FindWindowExW with a null parent searches only top-level windows, and the title excludes any
// other window of the class, so only main windows are counted.
int CountMainWindows() {
  int n = 0;
  for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"Varnholt.SingleInstDemo.1", L"Single instance demo")) != nullptr;)
    ++n;
  return n;
}

// As Explorer starts the program for ten chosen files: ten processes at once, none running yet.
TEST(SingleInstProcesses, TenSimultaneousStartsReachOneInstance) {
  TempDir tmp;
  const std::wstring record = tmp / L"record.txt";
  ::SetEnvironmentVariableW(L"TAMBERLOCK_RECORD", record.c_str());
  TDemoProcesses demos;
  std::deque<tk::UniqueKernelHandle>& starts = demos.All();
  std::vector<std::wstring> expected;
  // Each path has a space, so it is quoted. The file numbers are single digits, so sorting as text
  // below gives the same order as expected.
  for (int i = 0; i < 10; ++i) {
    const std::wstring path = L"C:\\chosen\\file " + std::to_wstring(i) + L".txt";
    expected.push_back(L"param:" + path);
    ASSERT_TRUE(demos.Start(L"\"" + path + L"\"").Valid());
  }
  // Nine hand over and end with 0; one stays and shows the window.
  int ended = 0;
  tk::UniqueKernelHandle* instance = nullptr;
  const DWORD begin = ::GetTickCount();
  // Recounts the ended processes every 50 ms until nine have ended, or 30 s have passed.
  while (ended < 9 && ::GetTickCount() - begin < 30000) {
    ended = 0;
    for (auto& h : starts)
      if (::WaitForSingleObject(h.Get(), 0) == WAIT_OBJECT_0) ++ended;
    ::Sleep(50);
  }
  // The process still running is taken as the instance; every other one must have exited with 0.
  for (auto& h : starts) {
    if (::WaitForSingleObject(h.Get(), 0) != WAIT_OBJECT_0) {
      instance = &h;
      continue;
    }
    DWORD code = 99;
    ::GetExitCodeProcess(h.Get(), &code);
    EXPECT_EQ(code, 0u);
  }
  ASSERT_EQ(ended, 9);
  ASSERT_TRUE(instance);
  ASSERT_TRUE(WaitForMainWindow());
  EXPECT_EQ(CountMainWindows(), 1);

  std::vector<std::wstring> params;
  // Forwarded parameters arrive after the senders have ended, so this polls up to 100 × 50 ms for
  // ten param lines. rfind at position 0 is a prefix test.
  for (int i = 0; i < 100 && params.size() < 10; ++i, ::Sleep(50)) {
    params.clear();
    for (const auto& line : RecordedLines(record))
      if (line.rfind(L"param:", 0) == 0) params.push_back(line);
  }
  // Arrival order depends on which start got through first, so the lines are sorted before the
  // comparison.
  std::sort(params.begin(), params.end());
  EXPECT_EQ(params, expected) << "every path reached the one instance, once";

  ::PostMessageW(WaitForMainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(::WaitForSingleObject(instance->Get(), 20000), WAIT_OBJECT_0);
  ::SetEnvironmentVariableW(L"TAMBERLOCK_RECORD", nullptr);
}

// Another program owns a mutex of the program's name, as this thread does here.
class TMutexHolder {
 public:
  // The mutex is created already owned. Owned is true only if this call created it: when it
  // already exists, the handle comes back without ownership.
  TMutexHolder() : FMutex(::CreateMutexW(nullptr, TRUE, L"My_Unique_Application_Mutex_Name")) {
    FOwned = FMutex && ::GetLastError() != ERROR_ALREADY_EXISTS;
  }
  ~TMutexHolder() { Release(); }
  bool Owned() const { return FOwned; }
  // Releases only when owned, then closes the handle. A second call does nothing, which keeps the
  // destructor harmless after an explicit Release.
  void Release() {
    if (FOwned) ::ReleaseMutex(FMutex.Get());
    FOwned = false;
    FMutex.Reset();
  }

 private:
  tk::UniqueKernelHandle FMutex;
  bool FOwned = false;
};

struct HolderCase {
  const char* name;
  // Elapsed milliseconds since the demo's start within which its main window must appear.
  int releaseAfterMs;  // -1: never
  int minShownMs, maxShownMs;
};

class ForeignHolder : public testing::TestWithParam<HolderCase> {};

// The gate waits 3 s here instead of 10: a holder that keeps the mutex delays the start by
// that long and no more; one that lets go is succeeded at once.
TEST_P(ForeignHolder, BlocksNothing) {
  const HolderCase& c = GetParam();
  TempDir tmp;
  const std::wstring record = tmp / L"record.txt";
  ::SetEnvironmentVariableW(L"TAMBERLOCK_RECORD", record.c_str());
  ::SetEnvironmentVariableW(L"TAMBERLOCK_HANDOVER_WAIT_MS", L"3000");
  TMutexHolder holder;
  // Fails if the mutex already exists, for example when an instance is still running.
  ASSERT_TRUE(holder.Owned()) << "no instance may run before this test";

  TDemoProcesses demos;
  const DWORD started = ::GetTickCount();
  tk::UniqueKernelHandle& first = demos.Start(L"C:\\first.txt");
  ASSERT_TRUE(first.Valid());
  HWND wnd = nullptr;
  // Releases the holder once releaseAfterMs has passed, and polls every 20 ms, up to 20 s, for the
  // main window.
  while (!wnd && ::GetTickCount() - started < 20000) {
    if (c.releaseAfterMs >= 0 && holder.Owned() && static_cast<int>(::GetTickCount() - started) >= c.releaseAfterMs)
      holder.Release();
    wnd = DemoWindow();
    ::Sleep(20);
  }
  const int shownAfter = static_cast<int>(::GetTickCount() - started);
  ASSERT_TRUE(wnd) << "the program started";
  // KeepsTheMutex expects the window after the gate's 3000 ms wait, at least 2800 ms.
  // LetsGoAfterHalfASecond releases at 500 ms and expects the window within 400–2500 ms.
  EXPECT_GE(shownAfter, c.minShownMs);
  EXPECT_LE(shownAfter, c.maxShownMs);
  // This check runs only after a release. While this thread still owns the mutex, a wait here
  // would succeed as a recursive acquire.
  if (c.releaseAfterMs >= 0) {
    tk::UniqueKernelHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, L"My_Unique_Application_Mutex_Name"));
    ASSERT_TRUE(mutex.Valid());
    EXPECT_EQ(::WaitForSingleObject(mutex.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program owns it now";
  }

  // A later start finds the window at once and hands over, holder or not.
  const DWORD secondStarted = ::GetTickCount();
  tk::UniqueKernelHandle& second = demos.Start(L"C:\\second.txt");
  ASSERT_EQ(::WaitForSingleObject(second.Get(), 20000), WAIT_OBJECT_0);
  // The 2.5 s limit is below the 3 s gate wait, so a pass means the second start found the window
  // rather than waiting on the mutex.
  EXPECT_LT(::GetTickCount() - secondStarted, 2500u) << "it did not wait for the window";
  DWORD code = 99;
  ::GetExitCodeProcess(second.Get(), &code);
  EXPECT_EQ(code, 0u);
  // The order is the first start's own parameter, then the forwarded one, then the restore
  // request.
  EXPECT_EQ(RecordedLines(record), (std::vector<std::wstring>{L"param:C:\\first.txt", L"param:C:\\second.txt", L"front"}));

  ::PostMessageW(wnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(::WaitForSingleObject(first.Get(), 20000), WAIT_OBJECT_0);
  ::SetEnvironmentVariableW(L"TAMBERLOCK_HANDOVER_WAIT_MS", nullptr);
  ::SetEnvironmentVariableW(L"TAMBERLOCK_RECORD", nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignHolder,
                         testing::Values(HolderCase{"KeepsTheMutex", -1, 2800, 9000},
                                         HolderCase{"LetsGoAfterHalfASecond", 500, 400, 2500}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
