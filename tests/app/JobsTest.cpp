// The jobs end to end in this process: real files, real drives, the confirmation dialog,
// timers and the tray menu, and each mended behaviour of the jobs.
#include "app/InstanceMutex.h"
#include "app/ProgramFixture.h"
#include "app/SecurityLevels.h"
#include "fsutil/Paths.h"
#include "fsutil/Text.h"
#include "support/EngineHelpers.h"
#include "support/GuiHelpers.h"

#include <shlwapi.h>

#include <system_error>

namespace {

// Jobs run silently with balloons on, and the fixture records every balloon text.
class Jobs : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    OptionsDialog->shredSilently->SetChecked(true);
    OptionsDialog->exitWhenFinished->SetChecked(false);
    OptionsDialog->balloonWhenFinished->SetChecked(true);
    // Clears any pass or data hooks left over from earlier cases.
    MainWindow->fileShredder->SetOnStartingFileOverwritePass(nullptr);
    MainWindow->fileShredder->SetOnOverwriteDataRequest(nullptr);
    TTrayIcon::SetNotifyFunction([this](DWORD, const NOTIFYICONDATAW& d) {
      if (d.uFlags & NIF_INFO) balloons.push_back(d.szInfo);
      return TRUE;
    });
    MainWindow->Show();
  }
  void TearDown() override {
    TTrayIcon::SetNotifyFunction(nullptr);
    MainWindow->fileShredder->SetOnStartingFileOverwritePass(nullptr);
    MainWindow->fileShredder->SetOnOverwriteDataRequest(nullptr);
    TMainWindow::SetShellRunAsFunction(nullptr);
    Application().SetErrorReporter(nullptr);
    ProgramWindows::TearDown();
  }
  // The status bar's simple text, where a job writes its summary.
  std::wstring Status() const { return MainWindow->statusBar->SimpleText(); }
  // For example, Summary(2, 1) gives the summary with "(2) Files Deleted" and "(1) Folders
  // Deleted", spelled exactly as the program writes it.
  static std::wstring Summary(int files, int folders) {
    return L"Successfuly Erased....    (" + std::to_wstring(files) + L") Files Deleted  (" + std::to_wstring(folders) +
           L") Folders Deleted";
  }
  std::wstring File(const wchar_t* name, const std::string& content = "data") {
    MakeFile(tmp / name, content);
    return tmp / name;
  }
  std::vector<std::wstring> balloons;
};

TEST_F(Jobs, StartDestroysFilesBeforeFoldersAndSumsUp) {
  MakeDir(tmp / L"Folder");
  MakeFile(tmp / L"Folder\\inner.txt", "inner");
  const std::wstring file = File(L"single.txt");
  std::vector<std::wstring> order;
  // Records each item when its first pass starts. The long form of the path is used when
  // LongPathOf yields one, so short names still match.
  MainWindow->fileShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring& item, int pass, int) {
    if (pass == 1) order.push_back(fsutil::LongPathOf(item).empty() ? item : fsutil::LongPathOf(item));
  });
  MainWindow->AddFolderEntry(tmp / L"Folder");  // added first, destroyed second
  MainWindow->AddFileEntry(file);
  MainWindow->startShredButton->Press();
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(tmp / L"Folder"));
  ASSERT_EQ(order.size(), 2u);
  // order[1] is the folder's inner file, which shows that the separately listed file went first.
  EXPECT_NE(order[1].find(L"inner.txt"), std::wstring::npos) << "the file entry went first";
  // Two files (single.txt and inner.txt) and one folder.
  EXPECT_EQ(Status(), Summary(2, 1)) << "the file inside the folder counts too";
  EXPECT_EQ(MainWindow->shredList->Count(), 0);
  EXPECT_EQ(balloons, std::vector<std::wstring>{L"The operation completed."});
  EXPECT_TRUE(messages.empty());
}

TEST_F(Jobs, EmptyListGivesZeroCounts) {
  MainWindow->startShredButton->Press();
  EXPECT_EQ(Status(), Summary(0, 0));
}

TEST_F(Jobs, HeldFileIsReportedNotOfferedElevationAndTheJobGoesOn) {
  const std::wstring held = File(L"held.txt"), other = File(L"other.txt");
  // Share mode 0 keeps every other open from succeeding until Reset.
  UniqueKernelHandle h(::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  MainWindow->AddFileEntry(held);
  MainWindow->AddFileEntry(other);
  {
    // Set up before the press, because the report appears while Press is still running.
    CommandWhenShown closer(L"Report", IDOK);
    MainWindow->startShredButton->Press();
    EXPECT_TRUE(closer.Found());
  }
  // The handle is released before the file's survival is checked.
  h.Reset();
  EXPECT_TRUE(messages.empty()) << "in use by another program: elevation would not help";
  EXPECT_TRUE(Exists(held));
  EXPECT_FALSE(Exists(other));
  // Only other.txt was destroyed, so the count is 1 file.
  EXPECT_EQ(Status(), Summary(1, 0)) << "only what is gone is counted";
  ASSERT_EQ(MainWindow->shredList->Count(), 1);
  EXPECT_EQ(MainWindow->shredList->Items(0)->Caption(), held);
  // Cleared so the held file's entry does not carry over into later cases.
  MainWindow->ClearList();
}

TEST_F(Jobs, SecurityLevelsMeanWhatTheySay) {
  // Row i of the level list must select expected[i].
  const TShredMethod expected[] = {smZeros, smRCMP, smUSDOD_E, smGutmann, smUSDOD_ECE};
  for (int i = 0; i < 5; ++i) {
    MainWindow->fileSecurityLevelList->SetItemIndex(i);
    // The change handler is called directly, and it must update both the shredder and the Options
    // dialog's list.
    MainWindow->OnFileSecurityLevelChange(MainWindow);
    EXPECT_EQ(MainWindow->fileShredder->Method(), expected[i]) << i;
    EXPECT_EQ(OptionsDialog->fileSecurityLevelList->ItemIndex(), i);
  }
  MainWindow->driveSecurityLevelList->SetItemIndex(3);
  MainWindow->OnDriveSecurityLevelChange(MainWindow);
  EXPECT_EQ(MainWindow->driveShredder->Method(), smGutmann);
  // The file level stays at the last one set in the loop, index 4.
  EXPECT_EQ(MainWindow->fileShredder->Method(), smUSDOD_ECE) << "the pages' levels are independent";
  MainWindow->fileSecurityLevelList->SetItemIndex(0);
  MainWindow->driveSecurityLevelList->SetItemIndex(0);
}

TEST_F(Jobs, ListedFilesAreOverwrittenWhole) {
  ASSERT_TRUE(OptionsDialog->deleteSubfolders->Checked()) << "\"Delete Subfolder\" ticked, as by default";
  // 10 << 20 bytes is 10 MiB.
  const std::wstring big = File(L"big.bin", std::string(10u << 20, 'b'));
  int writes = 0;
  MainWindow->fileShredder->SetOnOverwriteDataRequest([&](TComponent*, int32_t, uint32_t, bool&, TShredBlock&) { ++writes; });
  MainWindow->AddFileEntry(big);
  MainWindow->startShredButton->Press();
  // One data request per megabyte block, so 10 MiB gives 10 requests.
  EXPECT_EQ(writes, 10) << "ten blocks of a megabyte, not the first one only";
  EXPECT_FALSE(Exists(big));
}

TEST_F(Jobs, StartDestroysParameterEntriesToo) {
  const std::wstring file = File(L"param.txt");
  MakeDir(tmp / L"ParamDir");
  MakeFile(tmp / L"ParamDir\\x.txt");
  MainWindow->HandleParam(file);
  MainWindow->HandleParam(tmp / L"ParamDir");
  // HandleParam arms the confirm timer; it is switched off so no question comes up during the job.
  MainWindow->confirmTimer->SetEnabled(false);
  MainWindow->startShredButton->Press();
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(tmp / L"ParamDir"));
  EXPECT_TRUE(messages.empty()) << "no false administrator prompt";
  // The file and x.txt make 2 files; ParamDir is the 1 folder.
  EXPECT_EQ(Status(), Summary(2, 1));
}

TEST_F(Jobs, EntriesAddedDuringAJobStay) {
  const std::wstring file = File(L"first.txt");
  // This path is never created; only its name is handed in while the job runs.
  const std::wstring later = tmp / L"arrived later.txt";
  MainWindow->AddFileEntry(file);
  MainWindow->fileShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring&, int pass, int) {
    if (pass == 1) MainWindow->HandleParam(later);  // a path forwarded while the job runs
  });
  MainWindow->startShredButton->Press();
  // Only the entry that arrived later remains, because the job removes only its own entries.
  ASSERT_EQ(MainWindow->shredList->Count(), 1);
  EXPECT_EQ(MainWindow->shredList->Items(0)->Caption(), later);
  EXPECT_TRUE(MainWindow->confirmTimer->Enabled()) << "it still gets its confirmation";
  MainWindow->confirmTimer->SetEnabled(false);
}

TEST_F(Jobs, NoJobRunsInsideAnother) {
  const std::wstring a = File(L"a.txt");
  MainWindow->AddFileEntry(a);
  // The job counter is read beforehand so the checks stay independent of earlier cases.
  const int before = MainWindow->JobsRun();
  bool checked = false;
  MainWindow->fileShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring&, int pass, int) {
    // The nested checks run once, on the first pass.
    if (pass != 1 || checked) return;
    checked = true;
    MainWindow->startShredButton->Press();  // a second "Start" while the first runs
    MainWindow->startWipeButton->Press();  // and the wipe
    EXPECT_EQ(MainWindow->JobsRun(), before + 1) << "nothing started inside the running job";
    MainWindow->OnStartupTimer(MainWindow);
    EXPECT_EQ(MainWindow->shredList->Count(), 1) << "the start-up timer leaves a running job's entries alone";
  });
  MainWindow->startShredButton->Press();
  EXPECT_TRUE(checked);
  // The running job plus the two presses that waited for it.
  EXPECT_EQ(MainWindow->JobsRun(), before + 3) << "both waited and ran afterwards";
  EXPECT_FALSE(MainWindow->JobRunning());
  EXPECT_FALSE(Exists(a));
  MainWindow->Show();
}

TEST_F(Jobs, ExitWhenFinishedEndsTheProgramAfterTheLastEntry) {
  OptionsDialog->exitWhenFinished->SetChecked(true);
  ::DeleteFileW(SettingsFile().c_str());
  MainWindow->AddFileEntry(File(L"one.txt"));
  MainWindow->AddFileEntry(File(L"two.txt"));
  std::vector<bool> visibleAtPass;
  MainWindow->fileShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring&, int, int) {
    visibleAtPass.push_back(::IsWindowVisible(MainWindow->Handle()) != FALSE);
  });
  MainWindow->startShredButton->Press();
  // The flag is read and then cleared, so later cases do not see a program that is ending.
  const bool ended = Application().Terminated();
  Application().CancelTerminate();
  OptionsDialog->exitWhenFinished->SetChecked(false);
  // The window stays visible through both entries' passes, so the exit comes only after the last
  // one.
  EXPECT_EQ(visibleAtPass, (std::vector<bool>{true, true})) << "nothing happens before the last entry";
  EXPECT_TRUE(ended) << "as File > Exit";
  EXPECT_TRUE(Exists(SettingsFile())) << "exit saves";
  EXPECT_EQ(Ini(L"Options", L"CheckBox4"), L"1");
}

TEST_F(Jobs, StartSwitchIsNotAnEntryAndOnlyItArmsTheConfirmHideTimer) {
  // The switch is recognised with a slash or a dash and in any case.
  for (const wchar_t* sw : {L"/start", L"/START", L"-start"}) {
    MainWindow->startupTimer->SetEnabled(false);
    MainWindow->confirmHideTimer->SetEnabled(false);
    MainWindow->ProcessCommandLine({sw});
    EXPECT_EQ(MainWindow->shredList->Count(), 0) << "no entry for the switch";
    EXPECT_TRUE(MainWindow->startupTimer->Enabled());
    EXPECT_TRUE(MainWindow->confirmHideTimer->Enabled());
  }
  MainWindow->startupTimer->SetEnabled(false);
  MainWindow->confirmHideTimer->SetEnabled(false);
  // A real path adds an entry and arms the confirm timer instead.
  MainWindow->ProcessCommandLine({tmp / L"from explorer.txt"});
  EXPECT_EQ(MainWindow->shredList->Count(), 1);
  EXPECT_TRUE(MainWindow->confirmTimer->Enabled());
  EXPECT_FALSE(MainWindow->confirmHideTimer->Enabled()) << "a real path's confirmation stays until answered";
  MainWindow->confirmTimer->SetEnabled(false);

  // At log-on: the list is emptied and the window goes to the tray when minimizeAtStartup says so.
  ASSERT_TRUE(OptionsDialog->minimizeAtStartup->Checked());
  // The start-up handler is called directly: it empties the list, hides the window and arms the
  // hide timer.
  MainWindow->OnStartupTimer(MainWindow);
  EXPECT_EQ(MainWindow->shredList->Count(), 0);
  EXPECT_FALSE(::IsWindowVisible(MainWindow->Handle()));
  EXPECT_TRUE(MainWindow->confirmHideTimer->Enabled());
  // The hide-timer handler switches its own timer off.
  MainWindow->OnConfirmHideTimer(MainWindow);
  EXPECT_FALSE(MainWindow->confirmHideTimer->Enabled());
}

TEST_F(Jobs, FailedElevatedRestartLosesNothing) {
  // Wine, run as root here, never denies access to a file: the survivor is made up.
  const std::wstring held = File(L"locked.txt");
  // A made-up result: opening the file failed with access denied.
  TShredResult denied;
  denied.path = held;
  denied.outcome = soFailed;
  denied.step = TShredStep::Open;
  denied.error = ERROR_ACCESS_DENIED;
  // The message box answers Yes, accepting the offer to restart with elevation.
  dialogs::SetMessageDialogFunction([](const std::wstring&, uint8_t, dialogs::TMsgDlgButtons) { return IDYES; });
  std::wstring reported;
  Application().SetErrorReporter([&](const std::wstring& m) { reported = m; });
  bool mutexFreeDuringStart = false;
  // The first launch throws as if it were cancelled. The mutex must already be released inside it,
  // and afterwards the offer returns false, the error is reported and the mutex is held again.
  TMainWindow::SetShellRunAsFunction([&](const std::wstring&, const std::wstring&) {
    mutexFreeDuringStart = !InstanceMutex();
    throw std::system_error(ERROR_CANCELLED, std::system_category());
  });
  EXPECT_FALSE(MainWindow->OfferElevation({denied}));
  EXPECT_TRUE(mutexFreeDuringStart) << "the new instance would have got through the gate";
  EXPECT_FALSE(Application().Terminated());
  EXPECT_FALSE(reported.empty()) << "the error is shown";
  EXPECT_TRUE(InstanceMutex().Valid()) << "this instance holds the gate again";

  std::wstring parameters;
  // The second launch succeeds, and the surviving path is passed quoted as its parameters.
  TMainWindow::SetShellRunAsFunction([&](const std::wstring& file, const std::wstring& params) {
    EXPECT_EQ(file, ProgramPath());
    parameters = params;
  });
  EXPECT_TRUE(MainWindow->OfferElevation({denied}));
  EXPECT_EQ(parameters, L"\"" + held + L"\"") << "what survived goes to the new instance";
  // A successful hand-over ends this instance. Cancelling the end and reacquiring the mutex
  // restore the state for later cases.
  EXPECT_TRUE(Application().Terminated());
  Application().CancelTerminate();
  ReacquireInstanceMutex();
}

TEST_F(Jobs, ConfirmationYesAndNo) {
  const std::wstring first = File(L"context1.txt"), second = File(L"context2.txt"), third = File(L"context3.txt");
  MainWindow->HandleParam(first);
  // The timer handler is called directly so the dialog appears without waiting for the timer.
  MainWindow->OnConfirmTimer(MainWindow);
  EXPECT_TRUE(ConfirmDialog->Visible());
  EXPECT_TRUE(::GetWindowLongW(ConfirmDialog->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  ConfirmDialog->yesButton->Press();  // "&Yes"
  EXPECT_FALSE(ConfirmDialog->Visible());
  EXPECT_FALSE(Exists(first));
  // After Yes the job runs and the main window stays hidden.
  EXPECT_FALSE(::IsWindowVisible(MainWindow->Handle()));
  EXPECT_EQ(MainWindow->shredList->Count(), 0);

  MainWindow->HandleParam(second);
  MainWindow->OnConfirmTimer(MainWindow);
  ConfirmDialog->noButton->Press();  // "&No"
  EXPECT_FALSE(ConfirmDialog->Visible());
  EXPECT_TRUE(Exists(second));
  // No removes the entry but leaves the file on disk.
  EXPECT_EQ(MainWindow->shredList->Count(), 0) << "declined: out of the list";
  MainWindow->HandleParam(third);
  MainWindow->OnConfirmTimer(MainWindow);
  ConfirmDialog->yesButton->Press();
  EXPECT_TRUE(Exists(second)) << "a later \"&Yes\" destroys only what it asked about";
  EXPECT_FALSE(Exists(third));
}

TEST_F(Jobs, DriveListAndWipe) {
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  MainWindow->pages->SetActivePageIndex(1);  // showing the page refreshes the list
  TListView* drives = MainWindow->driveList;
  int tRow = -1;
  for (int i = 0; i < drives->Count(); ++i) {
    TListItem* row = drives->Items(i);
    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(row->Caption().c_str(), &avail, &total, &free));
    // Sizes with their unit, in the user's number format.
    auto withUnit = [](ULONGLONG bytes) {
      wchar_t text[64] = {};
      ::StrFormatByteSizeW(static_cast<LONGLONG>(bytes), text, 64);
      return std::wstring(text);
    };
    // Column 0 holds the free space and column 2 the total; column 1 is not checked here.
    EXPECT_EQ(row->SubItems()[0], withUnit(free.QuadPart));
    EXPECT_EQ(row->SubItems()[2], withUnit(total.QuadPart));
    EXPECT_EQ(row->ImageIndex(), 5);
    EXPECT_FALSE(row->Checked());
    if (row->Caption() == L"T:") tRow = i;
  }
  ASSERT_GE(tRow, 0) << "the scratch drive is listed as a fixed drive";

  // With no drive ticked, pressing Start shows nothing.
  MainWindow->startWipeButton->Press();
  EXPECT_TRUE(messages.empty()) << "nothing ticked, nothing shown";

  drives->Items(tRow)->SetChecked(true);
  MainWindow->wipeSilently->SetChecked(true);
  bool refreshedInside = false;
  // The first cancel check refreshes the drive list from inside the wipe. The refresh waits until
  // the wipe ends, so the tick is still set inside and cleared afterwards.
  MainWindow->driveShredder->SetOnCheckForUserCancel([&](TComponent*, bool&) {
    if (refreshedInside) return;
    refreshedInside = true;
    MainWindow->RefreshDriveList();  // waits for the wipe
    EXPECT_TRUE(MainWindow->driveList->Items(tRow)->Checked());
  });
  MainWindow->startWipeButton->Press();
  MainWindow->driveShredder->SetOnCheckForUserCancel(nullptr);
  MainWindow->wipeSilently->SetChecked(false);
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 can match only at the start, so 0 means the message begins with this
  // text.
  EXPECT_EQ(messages[0].rfind(L"The operation completed successfully.", 0), 0u);
  EXPECT_NE(messages[0].find(L"The free space of T: was wiped: "), std::wstring::npos) << fsutil::ToUtf8(messages[0]);
  WIN32_FIND_DATAW fd{};
  // The wipe's work folder; none may remain on T: afterwards.
  UniqueFindHandle left(::FindFirstFileW(L"T:\\~Tamberlock*", &fd));
  EXPECT_FALSE(left.Valid()) << "no work folder left";
  EXPECT_FALSE(MainWindow->driveList->Items(tRow)->Checked()) << "the waiting refresh ran after the wipe";
  MainWindow->pages->SetActivePageIndex(0);
}

// The entries are deleted first so that only the timer can write them again.
TEST_F(Jobs, ShellEntriesTimerWritesTheTickedEntries) {
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tamberlock");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kFileVerb.c_str());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kFolderVerb.c_str());
  UniqueRegKey run;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ, nullptr, run.Put(), nullptr);
  // Whatever ticking these boxes writes is deleted again below, so the checks see only what the
  // timer writes.
  OptionsDialog->loadAtStartup->SetChecked(true);
  OptionsDialog->fileContextMenu->SetChecked(true);
  OptionsDialog->folderContextMenu->SetChecked(true);
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tamberlock");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kFileVerb.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, kFileVerb.c_str());
  // Enabled first so the handler switching it off can be seen.
  MainWindow->shellEntriesTimer->SetEnabled(true);
  MainWindow->OnShellEntriesTimer(MainWindow);
  EXPECT_FALSE(MainWindow->shellEntriesTimer->Enabled());
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kRunKey, L"Tamberlock"), L"\"" + ProgramPath() + L"\" /start");
  // %1 is the shell's placeholder for the clicked path.
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kFileVerb + L"\\command", nullptr), L"\"" + ProgramPath() + L"\" \"%1\"");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kFolderVerb + L"\\command"));
}

TEST_F(Jobs, TrayMenu) {
  MainWindow->hideWindowItem->Click();
  EXPECT_FALSE(::IsWindowVisible(MainWindow->Handle()));
  EXPECT_FALSE(Application().Terminated());
  MainWindow->showWindowItem->Click();
  EXPECT_TRUE(::IsWindowVisible(MainWindow->Handle()));
  MainWindow->hideWindowItem->Click();
  MainWindow->trayAboutItem->Click();
  EXPECT_TRUE(::IsWindowVisible(MainWindow->Handle()));
  // The tray About item shows the window on page 2.
  EXPECT_EQ(MainWindow->pages->ActivePageIndex(), 2);
  MainWindow->pages->SetActivePageIndex(0);
  MainWindow->hideWindowItem->Click();
  MainWindow->OnTrayIconClick(MainWindow->trayIcon);
  EXPECT_TRUE(::IsWindowVisible(MainWindow->Handle()));
  MainWindow->trayExitItem->Click();
  EXPECT_TRUE(Application().Terminated());
  Application().CancelTerminate();
  EXPECT_EQ(MainWindow->trayMenu->Items()->Count(), 11);
}

// The setup program asks a running copy to end with a registered message to its main window.
class EndRequest : public Jobs {
 protected:
  // The end request is cancelled first, because every case here ends the program.
  void TearDown() override {
    Application().CancelTerminate();
    MainWindow->fileShredder->SetOnCheckForUserCancel(nullptr);
    MainWindow->driveShredder->SetOnCheckForUserCancel(nullptr);
    MainWindow->fileSecurityLevelList->SetItemIndex(0);
    MainWindow->driveSecurityLevelList->SetItemIndex(0);
    MainWindow->wipeSilently->SetChecked(false);
    MainWindow->pages->SetActivePageIndex(0);
    Jobs::TearDown();
  }
  // RegisterWindowMessageW returns the same id for the same string in every process, so this post
  // matches the message the window listens for.
  static void Post() { ::PostMessageW(MainWindow->Handle(), ::RegisterWindowMessageW(L"Tamberlock.EndRequest"), 0, 0); }
};

TEST_F(EndRequest, IdleProgramSavesAndEnds) {
  ::DeleteFileW(SettingsFile().c_str());
  MainWindow->fileSecurityLevelList->SetItemIndex(4);
  Post();
  Application().ProcessMessages();
  EXPECT_TRUE(Application().Terminated());
  // "4" is the file level chosen before the request.
  EXPECT_EQ(Ini(L"Form1", L"ComboBox1"), L"4") << "saved as Exit saves";
  // The options section is written by the same save.
  EXPECT_NE(Ini(L"Options", L"CheckBox6"), L"<missing>") << "the options too";
  EXPECT_TRUE(messages.empty()) << "nothing asked";
}

// A shred job in hand stops as Cancel stops it: the file in hand keeps its name and size, the
// entries after it are untouched, and a job waiting its turn never runs.
TEST_F(EndRequest, ShredJobIsCancelledAndWaitingJobsNeverRun) {
  ::DeleteFileW(SettingsFile().c_str());
  MainWindow->fileSecurityLevelList->SetItemIndex(3);  // 35 passes: the request lands inside them
  // A 1 MiB file, so it is still being overwritten when the request arrives.
  const std::wstring inHand = File(L"in hand.bin", std::string(1 << 20, 'k'));
  const std::wstring notReached = File(L"not reached.txt", "untouched");
  MainWindow->AddFileEntry(inHand);
  MainWindow->AddFileEntry(notReached);
  const int jobsBefore = MainWindow->JobsRun();
  int passes = 0;
  // On pass 2 a second Start is queued and then the end request is posted.
  MainWindow->fileShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring&, int pass, int) {
    ++passes;
    if (pass != 2) return;
    MainWindow->startShredButton->Press();  // waits its turn
    Post();
  });
  MainWindow->startShredButton->Press();
  EXPECT_TRUE(Application().Terminated());
  EXPECT_GE(passes, 2);
  // Of the 35 passes, at least 2 and at most 34 ran.
  EXPECT_LT(passes, 35) << "the passes stopped at the request";
  EXPECT_EQ(MainWindow->JobsRun(), jobsBefore + 1) << "the waiting job never ran";
  EXPECT_FALSE(MainWindow->JobRunning());
  ASSERT_TRUE(Exists(inHand)) << "the file in hand keeps its name";
  EXPECT_EQ(ReadFileBytes(inHand).size(), 1u << 20) << "and its size";
  EXPECT_EQ(ReadFileBytes(notReached), "untouched");
  EXPECT_EQ(MainWindow->shredList->Count(), 2) << "both entries stay listed";
  EXPECT_EQ(Ini(L"Form1", L"ComboBox1"), L"3");
  EXPECT_TRUE(messages.empty()) << "no report, no question";
  MainWindow->fileShredder->SetOnStartingFileOverwritePass(nullptr);
}

// A free-space wipe in hand stops and removes its fillers before the program ends.
TEST_F(EndRequest, WipeIsCancelledAndRemovesItsFillers) {
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  ULARGE_INTEGER available{}, total{}, freeBefore{}, free{};
  // The free space before the wipe, to compare with afterwards.
  ASSERT_TRUE(::GetDiskFreeSpaceExW(L"T:\\", &available, &total, &freeBefore));
  MainWindow->pages->SetActivePageIndex(1);
  MainWindow->driveSecurityLevelList->SetItemIndex(3);  // 35 passes over each filler
  TListView* drives = MainWindow->driveList;
  // Only T: is ticked; every other row is unticked.
  for (int i = 0; i < drives->Count(); ++i) drives->Items(i)->SetChecked(drives->Items(i)->Caption() == L"T:");
  MainWindow->wipeSilently->SetChecked(true);
  int passesAfterRequest = -1;
  bool fillerWritten = false;
  // On pass 2 the hook records whether the filler exists, starts counting later passes and posts
  // the request.
  MainWindow->driveShredder->SetOnStartingFileOverwritePass([&](TComponent*, const std::wstring& filler, int pass, int) {
    if (passesAfterRequest >= 0) {
      ++passesAfterRequest;
    } else if (pass == 2) {
      fillerWritten = Exists(filler);
      passesAfterRequest = 0;
      Post();
    }
  });
  MainWindow->startWipeButton->Press();
  MainWindow->driveShredder->SetOnStartingFileOverwritePass(nullptr);
  EXPECT_TRUE(fillerWritten) << "the request came while a filler held the drive";
  EXPECT_GE(passesAfterRequest, 0);
  // Fewer than 33 passes ran after the request, so the 33 remaining passes of that filler (35 - 2)
  // did not all run.
  EXPECT_LT(passesAfterRequest, 33) << "the wipe stopped at the request";
  EXPECT_TRUE(Application().Terminated());
  EXPECT_TRUE(messages.empty()) << "no \"User cancelled\" box for a program that is ending";
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle left(::FindFirstFileW(L"T:\\~Tamberlock*", &fd));
  EXPECT_FALSE(left.Valid()) << "no work folder left";
  ASSERT_TRUE(::GetDiskFreeSpaceExW(L"T:\\", &available, &total, &free));
  // 65536 bytes of slack allow for small changes in free space made by other activity on the
  // drive.
  EXPECT_GE(free.QuadPart + 65536, freeBefore.QuadPart) << "the fillers' space is free again";
}

}  // namespace
