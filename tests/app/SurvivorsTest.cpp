// Honest job outcomes in the window: survivors of both jobs named with their reasons in the
// report, counts of what went only, cancel stopping the job, the elevated restart for want of
// rights only, and the Explorer question naming exactly what "&Yes" destroys.
#include "app/InstanceMutex.h"
#include "app/ProgramFixture.h"
#include "dialogs/ProgressDialog.h"
#include "support/EngineHelpers.h"
#include "support/GuiHelpers.h"

#include <atomic>
#include <thread>

namespace {

// Closes every "Report" window this process shows until it ends, and keeps what each said and
// whether the main window was on screen with it.
class ReportWatch {
 public:
  // One report as the watcher found it: the texts of its controls, whether the main window was
  // visible at that moment, and whether the report's owner is the main window.
  struct Seen {
    std::wstring text;
    bool mainWindowShown;
    bool ownedByMainWindow;
  };
  // FThread is declared last, so FMain, both flags and FSeen are constructed before the thread
  // starts. Each report is recorded, answered with IDOK and waited on until it is hidden, so
  // reports appear in FSeen in the order they were shown.
  ReportWatch()
      : FMain(MainWindow->Handle()), FThread([this] {
          while (!FStop) {
            if (HWND report = FindOwnWindow(L"Report")) {
              ::Sleep(50);  // let it finish showing
              Seen seen{L"", ::IsWindowVisible(FMain) != FALSE, ::GetWindow(report, GW_OWNER) == FMain};
              ::EnumChildWindows(report, CollectText, reinterpret_cast<LPARAM>(&seen.text));
              // Only the watcher thread writes FSeen. Reports reads it only after Stop has joined
              // that thread, so no lock is taken.
              FSeen.push_back(seen);
              ::PostMessageW(report, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              while (!FStop && ::IsWindowVisible(report)) ::Sleep(10);
            }
            ::Sleep(20);
          }
          // Set only after the loop ends, so Stop keeps answering messages until the watcher can
          // send no more.
          FDone = true;
        }) {}
  // Joining here keeps a joinable std::thread from being destroyed, which would call
  // std::terminate.
  ~ReportWatch() { Stop(); }
  // What the reports showed, once the job has ended.
  const std::vector<Seen>& Reports() {
    // A second call is harmless: FDone is already set and the thread is no longer joinable. So a
    // test may call Reports and then let the destructor run.
    Stop();
    return FSeen;
  }

 private:
  // Adds each child's text as one line. Texts longer than 8191 characters are cut.
  static BOOL CALLBACK CollectText(HWND wnd, LPARAM lParam) {
    wchar_t text[8192] = {};
    ::GetWindowTextW(wnd, text, 8192);
    *reinterpret_cast<std::wstring*>(lParam) += std::wstring(text) + L"\n";
    return TRUE;
  }
  // The watcher asks this thread's windows for their titles: answer it until it has ended.
  void Stop() {
    FStop = true;
    while (!FDone) {
      // With PM_QS_SENDMESSAGE, PeekMessageW delivers messages other threads have sent to this
      // one, such as the WM_GETTEXT behind GetWindowTextW. PM_NOREMOVE leaves posted messages
      // queued. Without this loop the watcher could block on a window of this thread and never set
      // FDone.
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      ::Sleep(5);
    }
    if (FThread.joinable()) FThread.join();
  }
  HWND FMain;
  std::atomic<bool> FStop{false}, FDone{false};
  std::vector<Seen> FSeen;
  std::thread FThread;
};

enum class TJob { Start, Explorer };

// Lets gtest print a TJob parameter by name instead of as raw bytes.
void PrintTo(TJob job, std::ostream* os) { *os << (job == TJob::Start ? "Start" : "Explorer"); }

class Survivors : public ProgramWindows {
 protected:
  // Each test starts with no progress window (shred silently), no exit when the job ends, finish
  // balloons on, the first security level and an empty status bar.
  void SetUp() override {
    ProgramWindows::SetUp();
    OptionsDialog->shredSilently->SetChecked(true);
    OptionsDialog->exitWhenFinished->SetChecked(false);
    OptionsDialog->balloonWhenFinished->SetChecked(true);
    MainWindow->fileSecurityLevelList->SetItemIndex(0);
    MainWindow->statusBar->SetSimpleText(L"");
    // Replaces the real tray call, keeping only the text of balloons (NIF_INFO) so tests can
    // compare them. Returning TRUE reports the call as successful.
    TTrayIcon::SetNotifyFunction([this](DWORD, const NOTIFYICONDATAW& d) {
      if (d.uFlags & NIF_INFO) balloons.push_back(d.szInfo);
      return TRUE;
    });
    MainWindow->Show();
  }
  // Removes every hook and undoes every option a test may have changed before the base fixture
  // tears down, so later tests see the defaults.
  void TearDown() override {
    TTrayIcon::SetNotifyFunction(nullptr);
    MainWindow->fileShredder->SetOnStartingFileOverwritePass(nullptr);
    MainWindow->fileSecurityLevelList->SetItemIndex(0);
    OptionsDialog->shredSilently->SetChecked(true);
    TMainWindow::SetShellRunAsFunction(nullptr);
    Application().SetErrorReporter(nullptr);
    MainWindow->SetQuestionAside();
    MainWindow->confirmTimer->SetEnabled(false);
    MainWindow->Show();
    ProgramWindows::TearDown();
  }
  // For example, Summary(3, 1) gives "(3) Files Deleted  (1) Folders Deleted", with two spaces
  // between the parts.
  static std::wstring Summary(int files, int folders) {
    return L"(" + std::to_wstring(files) + L") Files Deleted  (" + std::to_wstring(folders) + L") Folders Deleted";
  }
  static std::wstring Status() { return MainWindow->statusBar->SimpleText(); }
  static std::vector<std::wstring> Listed() {
    std::vector<std::wstring> captions;
    for (int i = 0; i < MainWindow->shredList->Count(); ++i) captions.push_back(MainWindow->shredList->Items(i)->Caption());
    return captions;
  }
  static std::vector<std::wstring> QuestionLines() { return ConfirmDialog->entryList->Items(); }
  // Creates the file under the test's temporary folder and returns its full path.
  std::wstring File(const std::wstring& name, const std::string& content = "data") {
    MakeFile(tmp / name, content);
    return tmp / name;
  }
  // The way a user runs each job: "Start" over the list, or paths handed over and "&Yes".
  void RunJob(TJob job, const std::vector<std::wstring>& paths) {
    // The Start job: each path becomes a folder or file entry according to its attributes, then
    // Start is pressed.
    if (job == TJob::Start) {
      for (const auto& p : paths) {
        if (Attributes(p) & FILE_ATTRIBUTE_DIRECTORY)
          MainWindow->AddFolderEntry(p);
        else
          MainWindow->AddFileEntry(p);
      }
      MainWindow->startShredButton->Press();
      return;
    }
    // The Explorer job: paths are handed over as if forwarded from Explorer. OnConfirmTimer is
    // called directly rather than waiting for the timer, then the question is answered "&Yes".
    for (const auto& p : paths) MainWindow->HandleParam(p);
    MainWindow->OnConfirmTimer(MainWindow);
    ASSERT_TRUE(ConfirmDialog->Visible());
    ConfirmDialog->yesButton->Press();
  }
  std::vector<std::wstring> balloons;
};

// --- Held files survive, are named with their reason, and are not counted --------------------

enum class THolder { ShareNone, ShareReadWriteDelete };
enum class TTarget { File, FileInFolder };

// One combination of how the held file is opened, where it lies, and which job runs.
struct HolderCase {
  THolder holder;
  TTarget target;
  TJob job;
};

// For example, {ShareNone, FileInFolder, Explorer} is named "ShareNone_FileInFolder_Explorer".
std::string CaseName(const testing::TestParamInfo<HolderCase>& info) {
  const HolderCase& c = info.param;
  return std::string(c.holder == THolder::ShareNone ? "ShareNone" : "ShareReadWriteDelete") +
         (c.target == TTarget::File ? "_File" : "_FileInFolder") + (c.job == TJob::Start ? "_Start" : "_Explorer");
}

// Prints a case with the same name as its test.
void PrintTo(const HolderCase& c, std::ostream* os) { *os << CaseName(testing::TestParamInfo<HolderCase>(c, 0)); }

class HeldFile : public Survivors, public testing::WithParamInterface<HolderCase> {};

TEST_P(HeldFile, StaysWithItsBytesIsReportedAndOnlyWhatWentIsCounted) {
  const HolderCase c = GetParam();
  std::string content;
  // About 400 numbered lines, enough that any overwrite of the held file would show in the
  // comparison below.
  for (int i = 0; i < 400; ++i) content += "held bytes " + std::to_string(i) + "\n";
  const std::wstring other = File(L"goes.txt", "this one goes");
  std::wstring held, entry;
  if (c.target == TTarget::File) {
    held = entry = File(L"held.txt", content);
  } else {
    MakeDir(tmp / L"Tree");
    MakeDir(tmp / L"Tree\\Sub");
    MakeFile(tmp / L"Tree\\beside.txt", "beside");
    MakeFile(tmp / L"Tree\\Sub\\deep.txt", "deep");
    held = File(L"Tree\\held.txt", content);
    entry = tmp / L"Tree";
  }
  // ShareNone blocks every other open. The other case allows reading, writing and deleting, so the
  // file is held only by the open handle.
  const DWORD share = c.holder == THolder::ShareNone ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  UniqueKernelHandle holder(::CreateFileW(held.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());

  // The watch must run before the job, because the report appears and must be closed while the job
  // is still ending.
  ReportWatch watch;
  RunJob(c.job, {entry, other});
  const auto& reports = watch.Reports();

  // The holder still reads the original bytes, and so does anyone after it.
  std::string throughHolder(content.size() + 16, '\0');
  DWORD read = 0;
  ::SetFilePointer(holder.Get(), 0, nullptr, FILE_BEGIN);
  // The buffer has 16 bytes to spare, so a file that had grown would fail the comparison rather
  // than be cut to size.
  ASSERT_TRUE(::ReadFile(holder.Get(), throughHolder.data(), static_cast<DWORD>(throughHolder.size()), &read, nullptr));
  throughHolder.resize(read);
  EXPECT_EQ(throughHolder, content);
  holder.Reset();
  EXPECT_EQ(ReadFileBytes(held), content) << "it stays under its own name";
  EXPECT_FALSE(Exists(other));

  ASSERT_EQ(reports.size(), 1u) << "one report for the job";
  const std::wstring& text = reports[0].text;
  if (c.target == TTarget::File) {
    EXPECT_NE(text.find(held + L": in use by another program"), std::wstring::npos) << text;
  } else {
    EXPECT_NE(text.find(entry + L": 1 item inside it survived"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"    " + held + L": in use by another program"), std::wstring::npos) << text;
    EXPECT_FALSE(Exists(tmp / L"Tree\\beside.txt"));
    EXPECT_FALSE(Exists(tmp / L"Tree\\Sub")) << "what held nothing went";
  }
  EXPECT_EQ(text.find(other), std::wstring::npos) << "what went is not a survivor";
  EXPECT_TRUE(reports[0].mainWindowShown) << "the window is shown with the report";
  EXPECT_TRUE(reports[0].ownedByMainWindow);
  EXPECT_EQ(Listed(), std::vector<std::wstring>{entry}) << "the survivor stays; what went leaves the list";
  EXPECT_TRUE(messages.empty()) << "in use is no reason to restart elevated";

  // Only what went is counted. For a lone file that is goes.txt: 1 file, 0 folders. For the folder
  // case it is goes.txt, beside.txt and deep.txt, plus the Sub folder: 3 files, 1 folder. Tree
  // itself survives.
  const std::wstring counts = c.target == TTarget::File ? Summary(1, 0) : Summary(3, 1);
  if (c.job == TJob::Start) {
    EXPECT_EQ(Status(), L"Successfuly Erased....    " + counts);
    EXPECT_EQ(balloons, std::vector<std::wstring>{L"1 item was not destroyed.\r\n" + counts});
    EXPECT_TRUE(::IsWindowVisible(MainWindow->Handle()));
  } else {
    EXPECT_EQ(Status(), L"") << "the Explorer job writes no status";
    EXPECT_TRUE(balloons.empty());
    EXPECT_FALSE(::IsWindowVisible(MainWindow->Handle())) << "it goes to the tray once the report is closed";
  }
}

// All eight combinations of holder, target and job.
INSTANTIATE_TEST_SUITE_P(
    HoldersTargetsJobs, HeldFile,
    testing::Values(HolderCase{THolder::ShareNone, TTarget::File, TJob::Start},
                    HolderCase{THolder::ShareNone, TTarget::FileInFolder, TJob::Start},
                    HolderCase{THolder::ShareReadWriteDelete, TTarget::File, TJob::Start},
                    HolderCase{THolder::ShareReadWriteDelete, TTarget::FileInFolder, TJob::Start},
                    HolderCase{THolder::ShareNone, TTarget::File, TJob::Explorer},
                    HolderCase{THolder::ShareNone, TTarget::FileInFolder, TJob::Explorer},
                    HolderCase{THolder::ShareReadWriteDelete, TTarget::File, TJob::Explorer},
                    HolderCase{THolder::ShareReadWriteDelete, TTarget::FileInFolder, TJob::Explorer}),
    CaseName);

TEST_F(Survivors, NothingSurvivingShowsNoReport) {
  const std::wstring a = File(L"a.txt"), b = File(L"b.txt");
  ReportWatch watch;
  RunJob(TJob::Start, {a, b});
  EXPECT_TRUE(watch.Reports().empty());
  // Two files went, so Summary(2, 0).
  EXPECT_EQ(Status(), L"Successfuly Erased....    " + Summary(2, 0));
  EXPECT_EQ(balloons, std::vector<std::wstring>{L"The operation completed."});
  EXPECT_TRUE(Listed().empty());
}

TEST_F(Survivors, ASecondEntryForWhatWentGoesWithItUnreported) {
  MakeDir(tmp / L"Folder");
  const std::wstring inside = File(L"Folder\\inside.txt"), twice = File(L"twice.txt");
  ReportWatch watch;
  MainWindow->HandleParam(tmp / L"Folder");
  // inside.txt goes with its folder. twice.txt is handed over twice. Neither may come back as a
  // survivor.
  MainWindow->HandleParam(inside);  // after its folder: the Explorer job keeps list order
  MainWindow->HandleParam(twice);
  MainWindow->HandleParam(twice);
  MainWindow->OnConfirmTimer(MainWindow);
  ConfirmDialog->yesButton->Press();
  EXPECT_TRUE(watch.Reports().empty()) << "nothing is reported missing that this job destroyed";
  EXPECT_FALSE(Exists(tmp / L"Folder"));
  EXPECT_FALSE(Exists(twice));
  EXPECT_TRUE(Listed().empty());
}

TEST_F(Survivors, ExitWhenFinishedStaysForTheSurvivorsReport) {
  OptionsDialog->exitWhenFinished->SetChecked(true);
  const std::wstring held = File(L"held.txt");
  UniqueKernelHandle holder(::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ReportWatch watch;
  RunJob(TJob::Start, {held});
  const auto& reports = watch.Reports();
  OptionsDialog->exitWhenFinished->SetChecked(false);
  // Terminated is read before CancelTerminate, which keeps the fixture's application running for
  // the tests that follow.
  const bool ended = Application().Terminated();
  Application().CancelTerminate();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].mainWindowShown);
  EXPECT_FALSE(ended) << "something survived: the program stays";
  EXPECT_TRUE(::IsWindowVisible(MainWindow->Handle())) << "with the survivor listed";
  EXPECT_EQ(Listed(), std::vector<std::wstring>{held});
}

// --- Cancel stops the job, not the file -----------------------------------------------------

class CancelledJob : public Survivors, public testing::WithParamInterface<TJob> {};

TEST_P(CancelledJob, LeavesTheFileInHandAndTheRestUntouchedAndListed) {
  // 2u << 20 is 2 MiB, large enough that passes take place one after another on the first file.
  const std::string firstContent(2u << 20, 'f'), secondContent = "the second entry";
  const std::wstring first = File(L"first.bin", firstContent), second = File(L"second.txt", secondContent);
  OptionsDialog->shredSilently->SetChecked(false);  // the progress window and its Cancel
  MainWindow->fileSecurityLevelList->SetItemIndex(1);  // three passes
  std::vector<std::wstring> started;
  bool pressed = false;
  // Each pass start is recorded. Cancel is pressed only once, as the first file's second pass
  // begins, so the report should say pass 1 of 3 completed.
  MainWindow->fileShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring& item, int pass, int) {
    started.push_back(item);
    if (pass != 2 || pressed) return;
    // The user presses Cancel in the progress window during the first entry.
    HWND dialog = MainWindow->fileProgress->Dialog().Handle();
    ASSERT_TRUE(::IsWindowVisible(dialog));
    ::SendMessageW(MainWindow->fileProgress->Dialog().cancelButton->Handle(), BM_CLICK, 0, 0);
    pressed = true;
  });
  ReportWatch watch;
  RunJob(GetParam(), {first, second});
  const auto& reports = watch.Reports();
  ASSERT_TRUE(pressed);

  // Only the first file's passes 1 and 2 started; the second file had none.
  EXPECT_EQ(started.size(), 2u) << "no pass of anything after the cancel";
  EXPECT_EQ(SizeOf(first), static_cast<int64_t>(firstContent.size())) << "the file in hand stays in place";
  EXPECT_EQ(ReadFileBytes(second), secondContent) << "the entry not reached is untouched";
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{first, second})) << "both stay in the list";
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find(first + L": cancelled after pass 1 of 3"), std::wstring::npos) << reports[0].text;
  EXPECT_EQ(reports[0].text.find(second + L":"), std::wstring::npos) << "not reached is not a survivor";
  EXPECT_NE(reports[0].text.find(L"1 entry was not reached"), std::wstring::npos) << reports[0].text;
  EXPECT_TRUE(messages.empty()) << "a cancel is no reason to restart elevated";
  if (GetParam() == TJob::Start) {
    // Nothing went, so the counts are Summary(0, 0).
    EXPECT_EQ(Status(), L"Successfuly Erased....    " + Summary(0, 0));
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0], L"1 item was not destroyed. 1 entry was not reached.\r\n" + Summary(0, 0));
  }
}

// Instances are named "Start" and "Explorer".
INSTANTIATE_TEST_SUITE_P(BothJobs, CancelledJob, testing::Values(TJob::Start, TJob::Explorer),
                         [](const testing::TestParamInfo<TJob>& info) {
                           return std::string(info.param == TJob::Start ? "Start" : "Explorer");
                         });

// --- The elevated restart: only for want of rights, and only those go along ------------------
// Wine, run as root here, never denies access to a file, so the results are made up.

TShredResult Result(const std::wstring& path, TShredOutcome outcome, TShredStep step, DWORD error,
                    TShredKind kind = TShredKind::File, std::vector<TShredResult> inside = {}) {
  // Builds a job result by hand. A folder's items inside it are passed as inside.
  TShredResult r;
  r.path = path;
  r.kind = kind;
  r.outcome = outcome;
  r.step = step;
  r.error = error;
  r.survivors = std::move(inside);
  return r;
}

// survivors are handed to OfferElevation. prompted are the paths the prompts should name, in
// order. parameters is the command line expected for the elevated instance.
struct ElevationCase {
  const char* name;
  std::vector<TShredResult> survivors;
  std::vector<std::wstring> prompted;  // paths named by the prompts, in order
  std::wstring parameters;             // handed to the elevated instance; empty: no restart
};

void PrintTo(const ElevationCase& c, std::ostream* os) { *os << c.name; }

class Elevation : public Survivors, public testing::WithParamInterface<ElevationCase> {};

TEST_P(Elevation, IsOfferedForWantOfRightsOnly) {
  const ElevationCase& c = GetParam();
  std::vector<std::wstring> prompted;
  // Stands in for the message dialog. OK-only dialogs are notices and are simply acknowledged.
  // Every other dialog must be a prompt, from which the path between the fixed head and tail is
  // recorded.
  dialogs::SetMessageDialogFunction([&](const std::wstring& text, uint8_t, dialogs::TMsgDlgButtons buttons) {
    const std::wstring head = L"Unable to Delete ", tail = L" You will need to provide administrator permission. "
                                                         L"if you want run with administrator privilege? ";
    if (buttons == dialogs::Buttons({dialogs::mbOK})) return IDOK;  // the notice before the restart
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    prompted.push_back(text.substr(head.size(), text.size() - head.size() - tail.size()));
    // The first prompt is declined and every later one is accepted, so a case can show both what
    // declining does and what accepting does.
    return prompted.size() == 1 ? IDCANCEL : IDYES;  // the first declined, the next accepted
  });
  std::wstring parameters;
  bool started = false;
  // Records the run-as call instead of starting an elevated process.
  TMainWindow::SetShellRunAsFunction([&](const std::wstring&, const std::wstring& p) {
    started = true;
    parameters = p;
  });
  const bool restarting = MainWindow->OfferElevation(c.survivors);
  EXPECT_EQ(prompted, c.prompted);
  EXPECT_EQ(restarting, !c.parameters.empty());
  EXPECT_EQ(started, !c.parameters.empty());
  EXPECT_EQ(parameters, c.parameters);
  // A restart also ends this instance, so Terminated must match whether parameters were expected.
  // Both that and the instance mutex are then restored for the next case.
  EXPECT_EQ(Application().Terminated(), !c.parameters.empty());
  Application().CancelTerminate();
  ReacquireInstanceMutex();
}

// Results for an in-use file and for files denied at open and at delete. The delete-step one shows
// that denial at either step counts.
const TShredResult kInUse = Result(L"C:\\a\\in use.txt", soFailed, TShredStep::Open, ERROR_SHARING_VIOLATION);
const TShredResult kDenied = Result(L"C:\\a\\denied.txt", soFailed, TShredStep::Open, ERROR_ACCESS_DENIED);
const TShredResult kDenied2 = Result(L"C:\\b\\denied too.txt", soFailed, TShredStep::Delete, ERROR_ACCESS_DENIED);
const TShredResult kCancelled = Result(L"C:\\a\\big.bin", soCancelled, TShredStep::Cancel, 0);
// A folder whose contents failed: one item in use and one denied.
const TShredResult kFolderDenied = Result(L"C:\\tree", soFailed, TShredStep::Contents, 0, TShredKind::Folder,
                                          {kInUse, Result(L"C:\\tree\\x", soFailed, TShredStep::Open, ERROR_ACCESS_DENIED)});
// A folder whose only failed item inside is in use.
const TShredResult kFolderInUse =
    Result(L"C:\\tree2", soFailed, TShredStep::Contents, 0, TShredKind::Folder, {kInUse});

// In OnlyTheDeniedGoAlong, denied.txt is prompted and declined, denied too.txt is prompted and
// accepted, and no further prompt follows. Every denied survivor still goes along, including the
// declined one and C:\tree with its denied item inside, each path quoted. The in-use file, the
// cancelled file and kFolderInUse give no prompt and no restart.
INSTANTIATE_TEST_SUITE_P(
    Survivors, Elevation,
    testing::Values(ElevationCase{"InUse", {kInUse}, {}, L""},
                    ElevationCase{"Cancelled", {kCancelled}, {}, L""},
                    ElevationCase{"FolderWithInUseInside", {kFolderInUse}, {}, L""},
                    ElevationCase{"DeclinedOnce", {kInUse, kDenied}, {L"C:\\a\\denied.txt"}, L""},
                    ElevationCase{"OnlyTheDeniedGoAlong",
                                  {kInUse, kDenied, kCancelled, kDenied2, kFolderDenied},
                                  {L"C:\\a\\denied.txt", L"C:\\b\\denied too.txt"},
                                  L"\"C:\\a\\denied.txt\" \"C:\\b\\denied too.txt\" \"C:\\tree\""}),
    [](const testing::TestParamInfo<ElevationCase>& info) { return std::string(info.param.name); });

// --- The Explorer question -------------------------------------------------------------------

TEST_F(Survivors, QuestionNamesTheHandedOverEntriesAndYesDestroysExactlyThose) {
  const std::wstring byHand = File(L"by hand.txt", "added by hand");
  MainWindow->AddFileEntry(byHand);
  const std::wstring declined = File(L"declined.txt", "declined");
  // Handed over after an entry added by hand, so the question must name only the handed-over one.
  MainWindow->HandleParam(declined);
  MainWindow->OnConfirmTimer(MainWindow);
  ASSERT_TRUE(ConfirmDialog->Visible());
  EXPECT_EQ(QuestionLines(), std::vector<std::wstring>{L"declined.txt (" + tmp.Path() + L")"});
  // "declined" is 8 bytes.
  EXPECT_EQ(ConfirmDialog->totalLabel->Caption(), L"Total size: 8 bytes");
  EXPECT_EQ(ConfirmDialog->questionLabel->Caption(),
            L"Are you sure you want to permanently delete the selected\r\n file(s) or folder(s)?");
  // "&No" removes the handed-over entry from the list but leaves the file on disk.
  ConfirmDialog->noButton->Press();
  EXPECT_FALSE(ConfirmDialog->Visible());
  EXPECT_EQ(Listed(), std::vector<std::wstring>{byHand}) << "\"&No\" takes the handed-over entry out of the list";
  EXPECT_TRUE(Exists(declined));

  MakeDir(tmp / L"New folder");
  MakeFile(tmp / L"New folder\\inside.bin", std::string(1000, 'i'));
  const std::wstring newFile = File(L"new.txt", "new one"), newFolder = tmp / L"New folder";
  MainWindow->HandleParam(newFile);
  MainWindow->HandleParam(newFolder);
  MainWindow->OnConfirmTimer(MainWindow);
  ASSERT_TRUE(ConfirmDialog->Visible());
  EXPECT_EQ(QuestionLines(), (std::vector<std::wstring>{L"new.txt (" + tmp.Path() + L")",
                                                        L"New folder (" + tmp.Path() + L")"}));
  // "new one" is 7 bytes and inside.bin is 1000 bytes, so 1007 bytes.
  EXPECT_EQ(ConfirmDialog->totalLabel->Caption(), L"Total size: 1007 bytes");
  ReportWatch watch;
  ConfirmDialog->yesButton->Press();
  EXPECT_TRUE(watch.Reports().empty());
  EXPECT_FALSE(Exists(newFile));
  EXPECT_FALSE(Exists(newFolder));
  EXPECT_EQ(ReadFileBytes(byHand), "added by hand") << "added by hand: waits for Start";
  EXPECT_EQ(ReadFileBytes(declined), "declined") << "declined earlier: not destroyed by a later \"&Yes\"";
  EXPECT_EQ(Listed(), std::vector<std::wstring>{byHand});
  // After "&Yes" the window is hidden again.
  EXPECT_FALSE(::IsWindowVisible(MainWindow->Handle()));

  MainWindow->Show();
  MainWindow->startShredButton->Press();  // Start takes what waited for it
  EXPECT_FALSE(Exists(byHand));
  EXPECT_TRUE(Listed().empty());
}

TEST_F(Survivors, ManyEntriesAreAllNamedInAScrollingListAndTheDialogGrowsTidily) {
  // Measured before the question is filled, so the test can show that the dialog grows.
  const RECT before = [] {
    RECT r{};
    ::GetClientRect(ConfirmDialog->Handle(), &r);
    return r;
  }();
  std::vector<std::wstring> paths;
  for (int i = 0; i < 42; ++i) {
    wchar_t name[32];
    // Two-digit numbers keep the names in order: entry 00 through entry 41.
    std::swprintf(name, 32, L"entry %02d.txt", i);
    paths.push_back(File(name, std::string(100, 'x')));
    MainWindow->HandleParam(paths.back());
  }
  MainWindow->OnConfirmTimer(MainWindow);
  ASSERT_TRUE(ConfirmDialog->Visible());
  const std::vector<std::wstring> lines = QuestionLines();
  // Every entry is named, "&Yes" destroys what the list shows; it scrolls past ten lines.
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[0], L"entry 00.txt (" + tmp.Path() + L")");
  EXPECT_EQ(lines[9], L"entry 09.txt (" + tmp.Path() + L")");
  EXPECT_EQ(lines[41], L"entry 41.txt (" + tmp.Path() + L")");
  // 42 files of 100 bytes make 4200 bytes, and 4200 / 1024 ≈ 4.10, so 4.1 KB.
  EXPECT_EQ(ConfirmDialog->totalLabel->Caption(), L"Total size: 4.1 KB");

  // Everything inside the grown client area, top to bottom without overlap.
  RECT client{};
  ::GetClientRect(ConfirmDialog->Handle(), &client);
  EXPECT_GT(client.bottom, before.bottom);
  // Screen coordinates mapped into the dialog's client area. A RECT is passed as its two corner
  // POINTs.
  auto rectOf = [](TWinControl* c) {
    RECT r{};
    ::GetWindowRect(c->Handle(), &r);
    ::MapWindowPoints(nullptr, ConfirmDialog->Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT question = rectOf(ConfirmDialog->questionLabel), list = rectOf(ConfirmDialog->entryList),
             total = rectOf(ConfirmDialog->totalLabel), yes = rectOf(ConfirmDialog->yesButton),
             no = rectOf(ConfirmDialog->noButton);
  EXPECT_LE(question.bottom, list.top);
  EXPECT_LE(list.bottom, total.top);
  EXPECT_LE(total.bottom, yes.top);
  EXPECT_EQ(yes.top, no.top);
  EXPECT_LE(yes.right, no.left);
  EXPECT_LE(no.right, client.right);
  EXPECT_LE(no.bottom, client.bottom);
  const int itemHeight = static_cast<int>(::SendMessageW(ConfirmDialog->entryList->Handle(), LB_GETITEMHEIGHT, 0, 0));
  RECT listClient{};
  ::GetClientRect(ConfirmDialog->entryList->Handle(), &listClient);
  // The list's client height fits at least ten items and fewer than eleven.
  EXPECT_GE(listClient.bottom, 10 * itemHeight) << "ten lines show at once";
  EXPECT_LT(listClient.bottom, 11 * itemHeight) << "the list scrolls for the rest";

  ConfirmDialog->noButton->Press();
  EXPECT_TRUE(Listed().empty()) << "all 42 declined";
  for (const auto& p : paths) EXPECT_TRUE(Exists(p));
}

TEST_F(Survivors, LongFoldersAreShortenedToFitTheirLine) {
  // Three nested folder names, each long enough that the full path cannot fit on one line.
  std::wstring deep = tmp.Path();
  for (const wchar_t* part : {L"\\A folder whose name goes on and on", L"\\and another one beneath it that is long",
                              L"\\and the last folder with the longest name of all, longer than a line"}) {
    deep += part;
    MakeDir(deep);
  }
  MakeFile(deep + L"\\report.txt", "r");
  MainWindow->HandleParam(deep + L"\\report.txt");
  MainWindow->OnConfirmTimer(MainWindow);
  const std::vector<std::wstring> lines = QuestionLines();
  ASSERT_EQ(lines.size(), 1u);
  const std::wstring& line = lines[0];
  EXPECT_EQ(line.rfind(L"report.txt (", 0), 0u) << "the name stays whole";
  EXPECT_EQ(line.back(), L')');
  EXPECT_NE(line.find(L"..."), std::wstring::npos) << line;
  RECT list{};
  ::GetClientRect(ConfirmDialog->entryList->Handle(), &list);
  // The line is measured with the total label's TextWidth and must fit within the list's client
  // width.
  EXPECT_LE(ConfirmDialog->totalLabel->TextWidth(line), list.right) << line;
  ConfirmDialog->noButton->Press();
}

TEST_F(Survivors, PathsArrivingWhileAskedJoinAndAnUnansweredQuestionLeavesItsEntriesForStart) {
  const std::wstring a = File(L"a.txt"), b = File(L"b.txt"), c = File(L"c.txt");
  MainWindow->HandleParam(a);
  MainWindow->OnConfirmTimer(MainWindow);
  MainWindow->HandleParam(b);  // forwarded while the question is open
  EXPECT_EQ(QuestionLines().size(), 1u) << "named only once the timer shows it again";
  // The next timer tick shows the question again, now naming both entries.
  MainWindow->OnConfirmTimer(MainWindow);
  EXPECT_EQ(QuestionLines(), (std::vector<std::wstring>{L"a.txt (" + tmp.Path() + L")", L"b.txt (" + tmp.Path() + L")"}));

  ::SendMessageW(ConfirmDialog->Handle(), WM_CLOSE, 0, 0);  // the close box answers nothing
  EXPECT_FALSE(ConfirmDialog->Visible());
  // The entries stay for Start, but are no longer part of any question.
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{a, b})) << "they stay, for Start";
  MainWindow->HandleParam(c);
  MainWindow->OnConfirmTimer(MainWindow);
  // A later question names only paths handed over since the last one was closed.
  EXPECT_EQ(QuestionLines(), std::vector<std::wstring>{L"c.txt (" + tmp.Path() + L")"}) << "only what came since";
  ConfirmDialog->yesButton->Press();
  EXPECT_FALSE(Exists(c));
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{a, b}));
}

TEST_F(Survivors, StartTakesTheEntriesOfAnOpenQuestion) {
  const std::wstring a = File(L"a.txt");
  MainWindow->HandleParam(a);
  MainWindow->OnConfirmTimer(MainWindow);
  ASSERT_TRUE(ConfirmDialog->Visible());
  // Start takes the entry the question was asking about.
  MainWindow->startShredButton->Press();
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(ConfirmDialog->Visible()) << "a question about nothing is withdrawn";
  EXPECT_TRUE(MainWindow->AskedEntries().empty());
  MainWindow->HandleParam(File(L"b.txt"));
  // The entry handed over is cleared from the list before the timer runs, so the timer finds
  // nothing to ask about.
  MainWindow->ClearList();
  MainWindow->OnConfirmTimer(MainWindow);
  EXPECT_FALSE(ConfirmDialog->Visible()) << "nothing handed over is left to ask about";
}

}  // namespace
