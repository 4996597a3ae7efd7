// Jobs for the next sign-in in the window: the survivors' report offers "Shred at next
// sign-in" for what was in use, File > Pending lists and removes jobs, and what a job did at
// sign-in is reported at the next start. Wine does not run RunOnce: the test runs the
// registered command itself.
#include "app/PendingDialog.h"
#include "app/ProgramFixture.h"
#include "dialogs/ReportDialog.h"
#include "engine/PendingJobs.h"
#include "support/EngineHelpers.h"
#include "support/GuiHelpers.h"

#include <atomic>
#include <thread>

namespace {

// Returns "<missing>" when the RunOnce value for this job is absent, which is how the removal test
// tells a deleted value from a present one.
std::wstring RegisteredCommand(const std::wstring& id) {
  return RegString(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(id).c_str());
}

// Waits for the "Report" window, notes its text and whether it offers the button, presses the
// button when asked to, then OK.
class ReportAnswer {
 public:
  // FThread is the last field, so every field the lambda writes already exists when the thread
  // starts; keep that order. The thread polls every 20 ms, up to 500 times, and stops early once
  // FDone is set.
  explicit ReportAnswer(bool pressNextSignIn)
      : FThread([this, pressNextSignIn] {
          for (int i = 0; i < 500 && !FDone; ++i) {
            if (HWND report = FindOwnWindow(L"Report")) {
              ::Sleep(100);
              // The 100 ms pause gives the report time to create its children before the button is
              // looked up by class and exact caption.
              HWND button = ::FindWindowExW(report, nullptr, L"Button", L"Shred at next sign-in");
              // A button that exists but is hidden counts as not offered.
              offered = button && ::IsWindowVisible(button);
              ::EnumChildWindows(report, Collect, reinterpret_cast<LPARAM>(&text));
              // The text is collected before any click, so it shows the report as it first
              // appeared.
              if (offered && pressNextSignIn) {
                ::PostMessageW(button, BM_CLICK, 0, 0);
                ::Sleep(500);
                // Read half a second after the posted click so the report has handled it; the
                // first test expects the button disabled by then.
                enabledAfterClick = ::IsWindowEnabled(button) != FALSE;
              }
              ::PostMessageW(report, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              // Set only when a report was found and answered; a timeout leaves it false.
              seen = true;
              break;
            }
            ::Sleep(20);
          }
          // Reached on both the found and the timed-out path, so Join's wait always ends.
          FDone = true;
        }) {}
  // Joining here keeps the worker from outliving the fields it writes.
  ~ReportAnswer() { Join(); }
  void Join() {
    while (!FDone) PumpFor(20);
    // The joinable check makes the destructor's second Join harmless after an explicit one.
    if (FThread.joinable()) FThread.join();
  }
  // enabledAfterClick starts true, so it reads false only when a click was made and the button was
  // then disabled.
  std::atomic<bool> seen{false}, offered{false}, enabledAfterClick{true};
  // Written only by the worker; read it only after Join.
  std::wstring text;

 private:
  // EnumChildWindows callback: appends each child's text plus a newline to the wstring passed in
  // lParam; returning TRUE visits every child. Texts longer than 8191 characters are cut.
  static BOOL CALLBACK Collect(HWND wnd, LPARAM lParam) {
    wchar_t buffer[8192] = {};
    ::GetWindowTextW(wnd, buffer, 8192);
    *reinterpret_cast<std::wstring*>(lParam) += std::wstring(buffer) + L"\n";
    return TRUE;
  }
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

class NextSignInWindow : public ProgramWindows {
 protected:
  // Silent shredding with no exit and no balloon lets Start run straight to the report; the
  // console program path comes from ProgramOnC.
  void SetUp() override {
    ProgramWindows::SetUp();
    OptionsDialog->shredSilently->SetChecked(true);
    OptionsDialog->exitWhenFinished->SetChecked(false);
    OptionsDialog->balloonWhenFinished->SetChecked(false);
    TMainWindow::SetConsoleProgramPath(ProgramOnC(L"tamberlock-cli.exe"));
    Clear();
    MainWindow->Show();
  }
  void TearDown() override {
    Clear();
    TMainWindow::SetConsoleProgramPath(L"");
    ProgramWindows::TearDown();
  }
  // Cancels every listed job, ignoring its message, then takes all pending reports, so nothing
  // from one test shows up in the next.
  static void Clear() {
    for (const TPendingListing& j : ListPendingJobs()) {
      std::wstring ignored;
      CancelPendingJob(j.id, ignored);
    }
    TakePendingReports();
  }
};

TEST_F(NextSignInWindow, TheReportOffersItForAFileInUseAndTheJobRunsAtSignIn) {
  // The non-ASCII character checks that the path survives the schedule, the registered command and
  // the report.
  const std::wstring held = tmp / L"in use \u00e9.txt";
  MakeFile(held, "held secret");
  // Share mode 0: the shredder's own open fails with a sharing violation for as long as holder is
  // open.
  UniqueKernelHandle holder(::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  {
    // Started before Press, so it is already polling when the report appears.
    ReportAnswer answer(true);
    MainWindow->AddFileEntry(held);
    MainWindow->startShredButton->Press();
    answer.Join();
    ASSERT_TRUE(answer.seen);
    EXPECT_TRUE(answer.offered) << answer.text;
    EXPECT_FALSE(answer.enabledAfterClick) << "a job is scheduled once";
    EXPECT_NE(answer.text.find(held + L": in use by another program"), std::wstring::npos) << answer.text;
  }
  // Every message the program shows goes through the fixture's function into messages; scheduling
  // must show exactly one.
  ASSERT_EQ(messages.size(), 1u);
  // rfind at position 0 returning 0 means the message starts with this text.
  EXPECT_EQ(messages[0].rfind(L"Scheduled: at your next sign-in, before most programs start, Tamberlock will destroy once:\r\n" +
                                  held + L"\r\n",
                              0),
            0u)
      << messages[0];
  const std::vector<TPendingListing> jobs = ListPendingJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_NE(messages[0].find(L"To cancel it, choose File > Pending and remove job " + jobs[0].id + L"."), std::wstring::npos);
  EXPECT_EQ(jobs[0].job.paths, std::vector<std::wstring>{held});
  EXPECT_EQ(jobs[0].job.method, MainWindow->fileShredder->Method());
  const std::wstring command = RegisteredCommand(jobs[0].id);
  // The test requires the registered command to stay under 260 characters.
  EXPECT_LT(command.size(), 260u);

  // The next sign-in: the program that held it is gone; Windows removes the value and runs it.
  holder.Reset();
  // Still intact after the holder closes: nothing is destroyed before the job runs.
  EXPECT_EQ(ReadFileBytes(held), "held secret");
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(jobs[0].id).c_str());
  // A copy, because CreateProcessW needs a writable command-line buffer.
  std::wstring cmd = command;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  // WAIT_OBJECT_0 means the job process ended within 60 seconds.
  ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_FALSE(Exists(held));
  EXPECT_FALSE(Exists(PendingJobFile(jobs[0].id)));

  // The next start shows what it did, once.
  {
    ReportAnswer answer(false);
    MainWindow->ShowPendingReports();
    answer.Join();
    ASSERT_TRUE(answer.seen);
    EXPECT_FALSE(answer.offered);
    EXPECT_NE(answer.text.find(L"What the jobs scheduled for your sign-in did:"), std::wstring::npos) << answer.text;
    EXPECT_NE(answer.text.find(L"Job " + jobs[0].id + L", run at sign-in on "), std::wstring::npos) << answer.text;
    EXPECT_NE(answer.text.find(L"destroyed: " + held), std::wstring::npos) << answer.text;
  }
  // Showing the reports deletes the report file, so it appears only once.
  EXPECT_FALSE(Exists(PendingReportFile(jobs[0].id)));
  // none is destroyed at the end of the test, which waits for its worker to time out after its 500
  // polls.
  ReportAnswer none(false);
  MainWindow->ShowPendingReports();
  PumpFor(300);
  EXPECT_FALSE(none.seen) << "a report is shown once";
}

TEST_F(NextSignInWindow, PendingListsJobsAndRemovesTheChosenOne) {
  EXPECT_EQ(MainWindow->pendingItem->Caption(), L"Pending");
  MakeFile(tmp / L"first.txt", "1");
  MakeFile(tmp / L"second.txt", "2");
  std::wstring message;
  ASSERT_TRUE(MainWindow->ScheduleAtNextSignIn({tmp / L"first.txt"}, message)) << message;
  ::Sleep(1100);  // ids carry the second
  ASSERT_TRUE(MainWindow->ScheduleAtNextSignIn({tmp / L"second.txt"}, message)) << message;
  // Built once both jobs exist; row order follows Jobs(), so row 1 is the second job.
  TPendingDialog dialog;
  ASSERT_EQ(dialog.jobList->ItemCount(), 2);
  const std::vector<TPendingListing> jobs = dialog.Jobs();
  // The row names the item count, the method ("zeros") and the path.
  EXPECT_NE(dialog.jobList->Item(1).find(L": 1 item, zeros: " + tmp / L"second.txt"), std::wstring::npos)
      << dialog.jobList->Item(1);
  dialog.jobList->SetItemIndex(1);
  dialog.removeButton->Press();
  // Removing a job deletes both its RunOnce value and its job file; the other job keeps both.
  EXPECT_EQ(RegisteredCommand(jobs[1].id), L"<missing>");
  EXPECT_FALSE(Exists(PendingJobFile(jobs[1].id)));
  EXPECT_NE(RegisteredCommand(jobs[0].id), L"<missing>");
  EXPECT_TRUE(Exists(PendingJobFile(jobs[0].id)));
  ASSERT_EQ(dialog.jobList->ItemCount(), 1);
  EXPECT_EQ(dialog.jobList->Item(0).rfind(jobs[0].id + L": ", 0), 0u);
  EXPECT_EQ(ReadFileBytes(tmp / L"second.txt"), "2") << "cancelling destroys nothing";
  // Pressing again with one row left removes that job too, and the list then shows a placeholder
  // line instead of being empty.
  dialog.removeButton->Press();
  EXPECT_TRUE(ListPendingJobs().empty());
  EXPECT_EQ(dialog.jobList->Item(0), L"No job is waiting for the next sign-in.");
}

// What the report offers to run at the next sign-in: entries that something held open,
// themselves or inside them; never what failed for another reason or was cancelled.
TEST(NextSignInCandidates, OnlyEntriesThatWereInUse) {
  // Cancelled results get the Cancel step, all others the Open step.
  auto result = [](const wchar_t* path, TShredOutcome outcome, DWORD error) {
    TShredResult r;
    r.path = path;
    r.outcome = outcome;
    r.step = outcome == soCancelled ? TShredStep::Cancel : TShredStep::Open;
    r.error = error;
    return r;
  };
  // A folder that failed at Contents because a file inside was held open with a sharing violation.
  TShredResult folder = result(L"C:\\Tree", soFailed, 0);
  folder.kind = TShredKind::Folder;
  folder.step = TShredStep::Contents;
  folder.survivors = {result(L"C:\\Tree\\held.pst", soFailed, ERROR_SHARING_VIOLATION)};
  // The same shape, but its survivor was denied access.
  TShredResult deniedFolder = folder;
  deniedFolder.path = L"C:\\Other";
  deniedFolder.survivors = {result(L"C:\\Other\\x", soFailed, ERROR_ACCESS_DENIED)};
  const std::vector<TShredResult> survivors = {
      result(L"C:\\a.txt", soFailed, ERROR_SHARING_VIOLATION), result(L"C:\\b.txt", soFailed, ERROR_ACCESS_DENIED),
      result(L"C:\\c.txt", soFailed, ERROR_LOCK_VIOLATION),     folder,
      deniedFolder,                                              result(L"C:\\d.txt", soCancelled, 0)};
  // a (sharing) and c (lock) qualify, Tree qualifies through its held survivor; b, Other (access
  // denied) and d (cancelled) do not; the input order is kept.
  EXPECT_EQ(NextSignInCandidates(survivors), (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\c.txt", L"C:\\Tree"}));
}

}  // namespace
