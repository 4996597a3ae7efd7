// The question before Start and Drive Wipe destroy anything, "Don't ask me again" and its Options
// boxes, each path listed once, and the notice on the first close to the tray.
#include "app/ProgramFixture.h"
#include "support/EngineHelpers.h"
#include "support/GuiHelpers.h"
#include "fsutil/Text.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

// The helper finds the question by this title alone, so any other window of the process with the
// same title would be taken for it.
constexpr wchar_t kQuestionTitle[] = L"Confirm destruction";

// Waits on its own thread for the question, reads its text, ticks "Don't ask me again" when
// told to, and answers. Joins on destruction.
class AnswerQuestion {
 public:
  // The thread starts in the constructor, so the object must exist before the press that opens the
  // question. The press blocks the test thread in the question's modal loop until the posted
  // answer closes it. timeoutMs bounds the search: with 1500 the loop gives up after about 75
  // polls of 20 ms.
  AnswerQuestion(int answer, bool dontAskAgain, int timeoutMs = 10000)
      : FThread([this, answer, dontAskAgain, timeoutMs] {
          // Done sets FDone whenever the lambda leaves, whether it found the question or timed
          // out. Join waits for exactly this flag.
          struct Done {
            std::atomic<bool>& done;
            ~Done() { done = true; }
          } done{FDone};
          // The comma expression sleeps 20 ms after every miss, including the continue path, so
          // the window is polled every 20 ms until timeoutMs has passed.
          for (int waited = 0; waited < timeoutMs; waited += 20, ::Sleep(20)) {
            HWND wnd = FindOwnWindow(kQuestionTitle);
            if (!wnd) continue;
            ::Sleep(100);  // let it finish showing
            // The owner is read here so the test can check that the question is owned by the main
            // window.
            FOwner = ::GetWindow(wnd, GW_OWNER);
            ::EnumChildWindows(wnd, Collect, reinterpret_cast<LPARAM>(this));
            // There are two ways to tick. A child window with the exact verification caption is
            // clicked directly. Otherwise the task-dialog message ticks the verification box drawn
            // inside the dialog, and TRUE as wParam asks for it to be checked.
            if (dontAskAgain) {
              if (FVerification)
                ::SendMessageW(FVerification, BM_CLICK, 0, 0);
              else
                ::SendMessageW(wnd, TDM_CLICK_VERIFICATION, TRUE, 0);
            }
            // The answer is posted rather than sent, so this thread never waits on the test
            // thread, which is busy in the modal loop. Readers see FFound only after Join.
            FFound = true;
            ::PostMessageW(wnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            // Only the first question found is answered; the thread ends here.
            return;
          }
        }) {}
  // Joining here keeps the thread from outliving the members it writes.
  ~AnswerQuestion() { Join(); }
  // Reading a window's title from the helper asks the window's thread: this one keeps its
  // messages flowing until the helper is done.
  void Join() {
    while (!FDone) PumpFor(10);
    // By the time FDone is set the lambda has finished its work, so join returns at once. The
    // joinable check lets the accessors call Join again and again.
    if (FThread.joinable()) FThread.join();
  }
  // Each accessor joins first, so the value it returns is final and no longer written by the
  // helper. Calling any of them blocks until the question is answered or the timeout passes.
  bool Found() { Join(); return FFound; }
  const std::wstring& Text() { Join(); return FText; }
  HWND Owner() { Join(); return FOwner; }
  // The caption of the button that Enter presses.
  const std::wstring& DefaultButton() { Join(); return FDefault; }

 private:
  // self is the AnswerQuestion passed through EnumChildWindows. Returning TRUE keeps the
  // enumeration going over all children.
  static BOOL CALLBACK Collect(HWND child, LPARAM self) {
    auto* me = reinterpret_cast<AnswerQuestion*>(self);
    // GetWindowTextW cuts longer texts at 1023 characters and always ends the buffer with a null.
    wchar_t text[1024] = {};
    ::GetWindowTextW(child, text, 1024);
    // The match is exact, so a caption worded differently leaves FVerification null, and the
    // task-dialog message is used instead.
    if (std::wstring(text) == L"Don't ask me again") me->FVerification = child;
    wchar_t cls[32] = {};
    ::GetClassNameW(child, cls, 32);
    // BS_TYPEMASK keeps only the button-type bits, so only a push button with the default style
    // matches. If several match, the last one enumerated wins.
    if (_wcsicmp(cls, L"Button") == 0 && (::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      me->FDefault = text;
    // Every non-empty child text, buttons included, is added as its own line. This is why the
    // tests search FText with find rather than compare it whole.
    if (text[0]) me->FText += std::wstring(text) + L"\n";
    return TRUE;
  }
  // These are atomic because the helper writes them while the test thread reads FDone in Join.
  std::atomic<bool> FFound{false}, FDone{false};
  // Written only by the helper and read only after Join.
  std::wstring FText, FDefault;
  HWND FOwner = nullptr, FVerification = nullptr;
  // Declared last because members are built in declaration order and the lambda starts running as
  // soon as FThread exists. The flags and strings it writes are therefore already built.
  std::thread FThread;
};

class Asking : public ProgramWindows {
 protected:
  // Both questions are switched on, shredding stays silent, and exit-when-finished is off, so a
  // finished job leaves the program running for the next step of a case.
  void SetUp() override {
    ProgramWindows::SetUp();
    OptionsDialog->askBeforeShredding->SetChecked(true);
    OptionsDialog->askBeforeWiping->SetChecked(true);
    OptionsDialog->shredSilently->SetChecked(true);
    OptionsDialog->exitWhenFinished->SetChecked(false);
    MainWindow->fileSecurityLevelList->SetItemIndex(0);
    OptionsDialog->SaveSettings();  // the file holds the boxes as each case starts
    MainWindow->Show();
  }
  // Resets the levels and the page that cases change, so every case starts on the first page at
  // level 0.
  void TearDown() override {
    MainWindow->fileSecurityLevelList->SetItemIndex(0);
    MainWindow->driveSecurityLevelList->SetItemIndex(0);
    MainWindow->pages->SetActivePageIndex(0);
    ProgramWindows::TearDown();
  }
  // Creates the file under the fixture's tmp folder and returns its full path.
  std::wstring File(const wchar_t* name, const std::string& content) {
    MakeFile(tmp / name, content);
    return tmp / name;
  }
};

// One row of the Start table: the button pressed, whether the box is ticked, and what must follow
// on disk, in the list, in the box and in the settings file.
struct ShredAnswer {
  const char* name;
  int answer;
  bool dontAskAgain;
  bool destroyed;
  bool stillAsks;
};

// gtest prints a parameter with this overload, so failures show the row's name instead of its
// bytes.
void PrintTo(const ShredAnswer& a, std::ostream* os) { *os << a.name; }

class StartAnswers : public Asking, public testing::WithParamInterface<ShredAnswer> {};

TEST_P(StartAnswers, NamesTheJobAndDoesWhatTheAnswerSays) {
  const ShredAnswer& a = GetParam();
  // Level 3 is the 35-pass method that the question text is expected to name.
  MainWindow->fileSecurityLevelList->SetItemIndex(3);
  MakeDir(tmp / L"Folder");
  MakeFile(tmp / L"Folder\\inner.bin", std::string(2048, 'i'));
  // Three 1024-byte files and a folder holding 2048 bytes. The question must count 3 files and 1
  // folder, totalling 3*1024+2048 = 5120 bytes.
  const std::wstring one = File(L"one.bin", std::string(1024, 'a')), two = File(L"two.bin", std::string(1024, 'b'));
  const std::wstring three = File(L"three.bin", std::string(1024, 'c'));
  for (const auto& f : {one, two, three}) MainWindow->AddFileEntry(f);
  MainWindow->AddFolderEntry(tmp / L"Folder");
  // Built before the press so the helper is already polling when the modal question appears.
  AnswerQuestion question(a.answer, a.dontAskAgain);
  MainWindow->startShredButton->Press();
  ASSERT_TRUE(question.Found());
  EXPECT_NE(question.Text().find(L"Destroy 3 files and 1 folder (" + fsutil::FormatBytes(3 * 1024 + 2048) +
                                 L") with Peter Gutmann (35 passes)? This cannot be undone."),
            std::wstring::npos)
      << question.Text();
  EXPECT_EQ(question.Owner(), MainWindow->Handle()) << "owned by the window it belongs to";
  // No is the default button, so pressing Enter destroys nothing.
  EXPECT_EQ(question.DefaultButton(), L"&No");
  EXPECT_EQ(Exists(one), !a.destroyed);
  EXPECT_EQ(Exists(tmp / L"Folder"), !a.destroyed);
  // Four entries in all: the three files and the folder.
  EXPECT_EQ(MainWindow->shredList->Count(), a.destroyed ? 0 : 4) << "No keeps every entry";
  EXPECT_EQ(OptionsDialog->askBeforeShredding->Checked(), a.stillAsks);
  // The settings file must agree with the box: "1" while asking, "0" once switched off.
  EXPECT_EQ(Ini(L"Options", L"AskBeforeShredding"), a.stillAsks ? L"1" : L"0");
}

// In the last row the box is ticked but No is answered, and asking stays on, so the setting is
// kept only together with Yes.
INSTANTIATE_TEST_SUITE_P(Answers, StartAnswers,
                         testing::Values(ShredAnswer{"Yes", IDYES, false, true, true},
                                         ShredAnswer{"No", IDNO, false, false, true},
                                         ShredAnswer{"YesDontAskAgain", IDYES, true, true, false},
                                         ShredAnswer{"NoDontAskAgainIsNotKept", IDNO, true, false, true}),
                         [](const testing::TestParamInfo<ShredAnswer>& i) { return i.param.name; });

TEST_F(Asking, DontAskAgainRoundTripThroughTheOptionsBox) {
  const std::wstring first = File(L"first.txt", "1");
  MainWindow->AddFileEntry(first);
  {
    // The inner scope ends before the checks so the destructor has joined the helper by then.
    AnswerQuestion question(IDYES, true);
    MainWindow->startShredButton->Press();
    ASSERT_TRUE(question.Found());
  }
  EXPECT_FALSE(Exists(first));
  EXPECT_EQ(Ini(L"Options", L"AskBeforeShredding"), L"0");

  const std::wstring second = File(L"second.txt", "2");
  MainWindow->AddFileEntry(second);
  {
    // The 1500 ms timeout keeps this negative check short. Found stays false if no window with the
    // title appears in that time.
    AnswerQuestion noQuestion(IDNO, false, 1500);
    MainWindow->startShredButton->Press();
    EXPECT_FALSE(noQuestion.Found()) << "not asked again";
  }
  // No question was asked, so the job ran at once.
  EXPECT_FALSE(Exists(second));

  // The Options box undoes it, and the file keeps it.
  MainWindow->settingsItem->Click();
  OptionsDialog->pages->SetActivePageIndex(1);
  OptionsDialog->askBeforeShredding->SetChecked(true);
  // OK writes the boxes to the settings file, which the next check reads back.
  OptionsDialog->okButton->Press();
  EXPECT_EQ(Ini(L"Options", L"AskBeforeShredding"), L"1");
  const std::wstring third = File(L"third.txt", "3");
  MainWindow->AddFileEntry(third);
  {
    // This time No is answered, so the third file surviving shows that the question came back.
    AnswerQuestion question(IDNO, false);
    MainWindow->startShredButton->Press();
    EXPECT_TRUE(question.Found()) << "asked again";
  }
  EXPECT_TRUE(Exists(third));
}

TEST_F(Asking, BoxesAreTickedOnAFirstRun) {
  EXPECT_TRUE(firstRun.askBeforeShredding);
  EXPECT_TRUE(firstRun.askBeforeWiping);
  EXPECT_FALSE(firstRun.trayNoticeShown);
}

// With nothing listed, no question appears within 1.5 s.
TEST_F(Asking, EmptyListStartsWithoutAQuestion) {
  AnswerQuestion noQuestion(IDNO, false, 1500);
  MainWindow->startShredButton->Press();
  EXPECT_FALSE(noQuestion.Found());
}

// Returns the driveList row whose caption equals drive exactly (case-sensitive), or -1 when no row
// matches.
int RowOf(const std::wstring& drive) {
  for (int i = 0; i < MainWindow->driveList->Count(); ++i)
    if (MainWindow->driveList->Items(i)->Caption() == drive) return i;
  return -1;
}

TEST_F(Asking, DriveWipeNamesTheDrivesAndWarnsAboutTheSystemDrive) {
  MainWindow->pages->SetActivePageIndex(1);
  wchar_t windows[MAX_PATH] = {};
  ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  // The first two characters of the Windows directory are the drive letter and colon, for example
  // "C:".
  const std::wstring system(windows, 2);
  const int row = RowOf(system);
  ASSERT_GE(row, 0) << "the system drive is listed";
  MainWindow->driveList->Items(row)->SetChecked(true);
  // Level 4 is the seven-pass method named in the expected question.
  MainWindow->driveSecurityLevelList->SetItemIndex(4);
  bool wiped = false;
  // Any wipe work would call this check and set wiped. The check is removed right after the press
  // so it cannot affect later code.
  MainWindow->driveShredder->SetOnCheckForUserCancel([&](TComponent*, bool&) { wiped = true; });
  AnswerQuestion question(IDNO, false);
  MainWindow->startWipeButton->Press();
  MainWindow->driveShredder->SetOnCheckForUserCancel(nullptr);
  ASSERT_TRUE(question.Found());
  ULARGE_INTEGER avail{}, total{}, free{};
  // The free space is formatted here the same way the question's text formats it.
  ASSERT_TRUE(::GetDiskFreeSpaceExW(system.c_str(), &avail, &total, &free));
  const std::wstring& text = question.Text();
  EXPECT_NE(text.find(L"Wipe the free space of this drive with US DoD 5220.22-M (ECE) (7 passes)?"), std::wstring::npos)
      << text;
  EXPECT_NE(text.find(system + L" (" + fsutil::FormatBytes(int64_t(free.QuadPart)) + L" free)"), std::wstring::npos) << text;
  EXPECT_NE(text.find(system + L" is the system drive. It will be full for a while, and other programs may complain "
                               L"that there is no space left."),
            std::wstring::npos)
      << text;
  EXPECT_FALSE(wiped) << "No wipes nothing";
  // messages stays empty: No shows neither a report nor an error.
  EXPECT_TRUE(messages.empty()) << "and reports nothing";
}

TEST_F(Asking, DriveWipeYesWipesAndDontAskAgainIsKept) {
  // A drive T: that may be filled is needed; without one the case is skipped.
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  MainWindow->pages->SetActivePageIndex(1);
  const int row = RowOf(L"T:");
  ASSERT_GE(row, 0);
  MainWindow->driveList->Items(row)->SetChecked(true);
  MainWindow->wipeSilently->SetChecked(true);
  {
    AnswerQuestion question(IDYES, true);
    MainWindow->startWipeButton->Press();
    ASSERT_TRUE(question.Found());
    EXPECT_NE(question.Text().find(L"T: ("), std::wstring::npos) << question.Text();
    // T: is not the system drive, so the system-drive warning must be absent.
    EXPECT_EQ(question.Text().find(L"system drive"), std::wstring::npos) << question.Text();
  }
  EXPECT_EQ(messages.size(), 1u) << "the wipe ran and reported";
  EXPECT_FALSE(OptionsDialog->askBeforeWiping->Checked());
  EXPECT_EQ(Ini(L"Options", L"AskBeforeWiping"), L"0");
  // Ticking the box on the wipe question turns off only the wipe question.
  EXPECT_TRUE(OptionsDialog->askBeforeShredding->Checked()) << "the other question stays";
  MainWindow->wipeSilently->SetChecked(false);
}

// --- Each path once -----------------------------------------------------------------------

HGLOBAL MakeDrop(const std::wstring& path) {
  // The buffer holds the path plus two nulls: one ends the path, the other ends the list. GHND
  // zero-fills the block, so neither null has to be written.
  const size_t chars = path.size() + 2;
  HGLOBAL h = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* df = static_cast<DROPFILES*>(::GlobalLock(h));
  // pFiles is the offset from the start of the structure to the first path, which follows the
  // header directly.
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  // copy writes no terminator; the zero-filled block supplies both nulls.
  path.copy(reinterpret_cast<wchar_t*>(df + 1), path.size());
  ::GlobalUnlock(h);
  return h;
}

// Each way a path can reach the shred list.
enum class TRoute { AddFile, AddFolder, Drop, Param, CommandLine };

struct Duplicate {
  const char* name;
  TRoute route;
  bool folder;
  // Turns the path already listed into the spelling used for the duplicate.
  std::wstring (*spell)(const std::wstring&);
};

void PrintTo(const Duplicate& d, std::ostream* os) { *os << d.name; }

std::wstring Same(const std::wstring& p) { return p; }
// CharUpperBuffW converts u in place over its size() characters.
std::wstring Upper(const std::wstring& p) {
  std::wstring u = p;
  ::CharUpperBuffW(u.data(), DWORD(u.size()));
  return u;
}
std::wstring Trailing(const std::wstring& p) { return p + L"\\"; }

class Duplicates : public Asking, public testing::WithParamInterface<Duplicate> {
 protected:
  void Add(TRoute route, const std::wstring& path) {
    switch (route) {
      case TRoute::AddFile: MainWindow->AddFileEntry(path); break;
      case TRoute::AddFolder: MainWindow->AddFolderEntry(path); break;
      case TRoute::Drop:
      {
        // The intake hands its items over from a thread of its own: wait until it has.
        bool delivered = false;
        // Installed before the post so the delivery cannot be missed. The handler only records
        // that it ran.
        MainWindow->dropFiles->SetOnItemsDrop([&](TComponent*, std::vector<std::wstring>&, POINT) { delivered = true; });
        ::PostMessageW(MainWindow->shredList->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(path)), 0);
        // Waits up to 5000 ms in 10 ms steps.
        for (int waited = 0; !delivered && waited < 5000; waited += 10) {
          Application().ProcessMessages();  // the program's loop: the drop intake sees it there
          ::Sleep(10);
        }
        // One more pass after delivery, so any messages the hand-over posted are handled before
        // the counts are checked.
        Application().ProcessMessages();
        MainWindow->dropFiles->SetOnItemsDrop(nullptr);
        ASSERT_TRUE(delivered);
        break;
      }
      case TRoute::Param: MainWindow->HandleParam(path); break;
      case TRoute::CommandLine: MainWindow->ProcessCommandLine({path}); break;
    }
  }
  // The Param route arms the confirm timer and may leave a pending question. Both are cleared, and
  // group view is switched back on, before the base teardown.
  void TearDown() override {
    MainWindow->confirmTimer->SetEnabled(false);
    MainWindow->SetQuestionAside();
    MainWindow->shredList->SetGroupView(true);
    Asking::TearDown();
  }
};

TEST_P(Duplicates, AreIgnoredAndTheFirstEntryStays) {
  const Duplicate& d = GetParam();
  std::wstring path;
  if (d.folder) {
    MakeDir(tmp / L"Kept Folder");
    path = tmp / L"Kept Folder";
    MainWindow->AddFolderEntry(path);
  } else {
    path = File(L"kept.txt", "k");
    MainWindow->AddFileEntry(path);
  }
  // The pointer is kept to show that the entry object stays the same and is not replaced by an
  // equal one.
  TListItem* first = MainWindow->shredList->Items(0);
  Add(d.route, d.spell(path));
  ASSERT_EQ(MainWindow->shredList->Count(), 1) << "listed once";
  EXPECT_EQ(MainWindow->shredList->Items(0), first) << "the entry already there stays";
  EXPECT_EQ(first->Caption(), path);
  // Folders go in group 0, files in group 1.
  EXPECT_EQ(first->GroupID(), d.folder ? 0 : 1);
  // Something else still gets in by the same route.
  const std::wstring other = d.folder ? (MakeDir(tmp / L"Other"), tmp / L"Other") : File(L"other.txt", "o");
  Add(d.route, other);
  EXPECT_EQ(MainWindow->shredList->Count(), 2);
}

// File duplicates differ only in case. Folder duplicates also add a trailing separator. Each route
// in the program is covered at least once.
INSTANTIATE_TEST_SUITE_P(
    Routes, Duplicates,
    testing::Values(Duplicate{"AddFilesSame", TRoute::AddFile, false, Same},
                    Duplicate{"AddFilesOtherCase", TRoute::AddFile, false, Upper},
                    Duplicate{"AddFolderSame", TRoute::AddFolder, true, Same},
                    Duplicate{"AddFolderTrailingSeparator", TRoute::AddFolder, true, Trailing},
                    Duplicate{"AddFolderOtherCaseTrailing", TRoute::AddFolder, true,
                              [](const std::wstring& p) { return Trailing(Upper(p)); }},
                    Duplicate{"DropFile", TRoute::Drop, false, Upper}, Duplicate{"DropFolder", TRoute::Drop, true, Same},
                    Duplicate{"ExplorerFile", TRoute::Param, false, Upper},
                    Duplicate{"ExplorerFolder", TRoute::Param, true, Trailing},
                    Duplicate{"CommandLine", TRoute::CommandLine, false, Same}),
    [](const testing::TestParamInfo<Duplicate>& i) { return i.param.name; });

// HandleParam adds nothing for the duplicate, yet the confirm handler, called directly, still asks
// about the entry already listed.
TEST_F(Asking, HandedOverDuplicateIsStillNamedByTheQuestion) {
  const std::wstring path = File(L"asked.txt", "a");
  MainWindow->AddFileEntry(path);
  MainWindow->HandleParam(Upper(path));
  MainWindow->OnConfirmTimer(MainWindow);
  EXPECT_EQ(MainWindow->AskedEntries(), std::vector<TListItem*>{MainWindow->shredList->Items(0)});
  // Puts the pending question aside so it does not carry over into later cases.
  MainWindow->SetQuestionAside();
}

// --- The notice on the first close to the tray ----------------------------------------------

TEST_F(Asking, FirstCloseToTheTrayTellsHowToExitOnce) {
  std::vector<std::wstring> balloons;
  // Balloons are recorded instead of shown; returning TRUE reports success to the tray icon.
  TTrayIcon::SetNotifyFunction([&](DWORD, const NOTIFYICONDATAW& d) {
    if (d.uFlags & NIF_INFO) balloons.push_back(d.szInfo);
    return TRUE;
  });
  // Unticked so this run counts as the first.
  MainWindow->trayNoticeShown->SetChecked(false);
  // Two closes followed by a minimise must still give exactly one balloon.
  for (int i = 0; i < 2; ++i) {
    MainWindow->Show();
    ::SendMessageW(MainWindow->Handle(), WM_CLOSE, 0, 0);
    Application().ProcessMessages();
  }
  MainWindow->Show();
  ::SendMessageW(MainWindow->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Application().ProcessMessages();
  TTrayIcon::SetNotifyFunction(nullptr);
  EXPECT_EQ(balloons, std::vector<std::wstring>{L"Tamberlock is still running in the notification area. To end it, "
                                                L"right-click its icon and choose Exit."});
  EXPECT_EQ(Ini(L"Form1", L"TrayNoticeShown"), L"1") << "once per user";
  // Closing hides the window to the tray; the program does not end.
  EXPECT_FALSE(Application().Terminated());
  ::ShowWindow(MainWindow->Handle(), SW_RESTORE);
  MainWindow->Show();

  // Minimising the first time tells it as well.
  MainWindow->trayNoticeShown->SetChecked(false);
  // The capture is reset so the minimise below is counted on its own.
  balloons.clear();
  TTrayIcon::SetNotifyFunction([&](DWORD, const NOTIFYICONDATAW& d) {
    if (d.uFlags & NIF_INFO) balloons.push_back(d.szInfo);
    return TRUE;
  });
  ::SendMessageW(MainWindow->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Application().ProcessMessages();
  TTrayIcon::SetNotifyFunction(nullptr);
  // A first minimise shows the notice once as well.
  EXPECT_EQ(balloons.size(), 1u);
  ::ShowWindow(MainWindow->Handle(), SW_RESTORE);
  MainWindow->Show();
}

}  // namespace
