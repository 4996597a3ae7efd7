// The program's windows in this process: start-up, closing and exit, the shred list, the
// options dialog with its registry entries, and help.
#include "app/ShellEntries.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/ConfirmDialog.h"
#include "dialogs/MessageDialog.h"
#include "engine/PassData.h"
#include "settings/ProgramInstance.h"
#include "settings/SettingsFile.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace testsupport;
using namespace tk;

#include "app/ProgramFixture.h"

namespace {

TEST_F(ProgramWindows, StartUpOrderClassAndFirstRun) {
  // The order is checked first because components are reached by index: the main window must be
  // component 0, then the options dialog, then the confirm dialog, and the main window must also
  // be the main form.
  ASSERT_GE(Application().ComponentCount(), 3);
  EXPECT_EQ(Application().Components(0), MainWindow);
  EXPECT_EQ(Application().Components(1), OptionsDialog);
  EXPECT_EQ(Application().Components(2), ConfirmDialog);
  EXPECT_EQ(Application().MainForm(), MainWindow);
  wchar_t cls[128] = {};
  ::GetClassNameW(MainWindow->Handle(), cls, 128);
  EXPECT_STREQ(cls, L"Varnholt.SingleInstDemo.1");
  // The registered class name alone finds this exact window, so a second start of the program can
  // locate the running one without knowing its title.
  EXPECT_EQ(::FindWindowW(L"Varnholt.SingleInstDemo.1", nullptr), MainWindow->Handle());
  // These first-run values are the defaults: both security lists at index 0, zeros for files and
  // pseudorandom data for free space, start-up on, exit-when-finished and silent off.
  EXPECT_EQ(firstRun.combo1, 0);
  EXPECT_EQ(firstRun.combo3, 0);
  EXPECT_EQ(firstRun.fileMethod, smZeros);
  EXPECT_EQ(firstRun.freeMethod, smPseudorandom);
  // Loading the settings must write nothing: not the settings file, not the Run value and not the
  // shell verbs.
  EXPECT_FALSE(firstRunWroteSettings) << "loading writes nothing";
  EXPECT_FALSE(firstRunWroteRun);
  EXPECT_FALSE(firstRunWroteVerbs);
  EXPECT_TRUE(firstRun.startUp);
  EXPECT_FALSE(firstRun.exitWhenFinished);
  EXPECT_FALSE(firstRun.silent);
  // The options dialog's first list reports index -1 yet still shows the one-pass text, so its
  // index and its text are checked separately.
  EXPECT_EQ(firstRun.optionsCombo1, -1);
  EXPECT_EQ(firstRun.optionsCombo1Text, L"Simple zero-fill (1 pass)");
  EXPECT_EQ(MainWindow->ClientWidth(), Scale(827));
}

TEST_F(ProgramWindows, ClosingHidesSavesAndKeepsRunning) {
  // Each way of closing is sent as the raw message a user's action produces, and the window must
  // end hidden while the application keeps running.
  struct Way { const char* name; UINT msg; WPARAM w; };
  for (Way way : {Way{"close box / Alt+F4", WM_CLOSE, 0}, Way{"system menu close", WM_SYSCOMMAND, SC_CLOSE},
                  Way{"minimise", WM_SYSCOMMAND, SC_MINIMIZE}}) {
    ::DeleteFileW(SettingsFile().c_str());
    // Showing and restoring first gives every round the same starting point, even after the
    // previous round minimised or hid the window.
    MainWindow->Show();
    ::ShowWindow(MainWindow->Handle(), SW_RESTORE);
    // Index 2 is the marker to look for in the file after the close; the file was deleted just
    // before, so a ComboBox3 of 2 can only come from this close.
    MainWindow->driveSecurityLevelList->SetItemIndex(2);
    ::SendMessageW(MainWindow->Handle(), way.msg, way.w, 0);
    // Pumps the queue so that anything the close posted is handled before visibility and
    // termination are checked.
    Application().ProcessMessages();
    EXPECT_FALSE(::IsWindowVisible(MainWindow->Handle())) << way.name;
    EXPECT_FALSE(Application().Terminated()) << way.name;
    // Minimising is checked for hiding only, so the settings file is not read for it.
    if (way.msg == WM_SYSCOMMAND && way.w == SC_MINIMIZE) continue;  // minimising only hides
    EXPECT_EQ(Ini(L"Form1", L"ComboBox3"), L"2") << way.name;
  }
}

TEST_F(ProgramWindows, DataFolderDeletedWhileRunningIsCreatedAgainOnClose) {
  ::DeleteFileW(SettingsFile().c_str());
  // RemoveDirectoryW succeeds only on an empty folder, which is why the settings file is deleted
  // first; the close must then create the folder again to save.
  ASSERT_TRUE(::RemoveDirectoryW(TMainWindow::DataFolder().c_str()));
  ::SendMessageW(MainWindow->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Exists(SettingsFile()));
  // ComboBox1 under Form1 holds the file list's index as decimal text, e.g. index 0 is written as
  // "0".
  EXPECT_EQ(Ini(L"Form1", L"ComboBox1"), std::to_wstring(MainWindow->fileSecurityLevelList->ItemIndex()));
  EXPECT_EQ(Ini(L"Form1", L"ckSilentOverwriteDriveFreeSpace"), L"0");
}

TEST_F(ProgramWindows, ExitSavesThenEnds) {
  // Index 3 is set before Exit so the file shows that Exit saved the current state before ending.
  MainWindow->fileSecurityLevelList->SetItemIndex(3);
  MainWindow->exitItem->Click();
  EXPECT_EQ(Ini(L"Form1", L"ComboBox1"), L"3");
  EXPECT_TRUE(Application().Terminated());
  // Cancelling termination and restoring index 0 leave the windows in the state the following
  // tests expect.
  Application().CancelTerminate();
  MainWindow->fileSecurityLevelList->SetItemIndex(0);
}

// --- The shred list ---------------------------------------------------------------------------

std::vector<std::wstring> Row(TListItem* item) {
  // A row is flattened into its caption followed by its subitems, so a whole row compares as one
  // vector.
  std::vector<std::wstring> r{item->Caption()};
  r.insert(r.end(), item->SubItems().begin(), item->SubItems().end());
  return r;
}

// A file entry gets four columns (path, name, date, size) in group 1 with image 0; a folder entry
// gets three columns, its date with a time, in group 0 with image 2.
TEST_F(ProgramWindows, FileFolderAndParameterEntries) {
  const std::wstring file = tmp / L"report.txt";
  MakeFile(file, "12345");
  MakeDir(tmp / L"Folder");
  TListView* list = MainWindow->shredList;
  list->SetGroupView(true);
  MainWindow->AddFileEntry(file);
  MainWindow->AddFolderEntry(tmp / L"Folder");
  MainWindow->AddFileEntry(file);  // a duplicate: ignored
  ASSERT_EQ(list->Count(), 2);
  const auto fileRow = Row(list->Items(0));
  ASSERT_EQ(fileRow.size(), 4u);
  EXPECT_EQ(fileRow[0], file);
  EXPECT_EQ(fileRow[1], L"report.txt");
  EXPECT_FALSE(fileRow[2].empty());
  // No colon in the file's date column means it carries no time of day.
  EXPECT_EQ(fileRow[2].find(L':'), std::wstring::npos) << "a date only";
  EXPECT_EQ(fileRow[3], L"5 bytes");
  EXPECT_EQ(list->Items(0)->GroupID(), 1);
  EXPECT_EQ(list->Items(0)->ImageIndex(), 0);
  const auto folderRow = Row(list->Items(1));
  ASSERT_EQ(folderRow.size(), 3u);
  EXPECT_EQ(folderRow[1], L"Folder");
  // The folder's column holds ". " and exactly two colons, a dotted date followed by hh:mm:ss.
  EXPECT_NE(folderRow[2].find(L". "), std::wstring::npos) << folderRow[2].size();
  EXPECT_EQ(std::count(folderRow[2].begin(), folderRow[2].end(), L':'), 2) << "hh:mm:ss";
  EXPECT_EQ(list->Items(1)->GroupID(), 0);
  EXPECT_EQ(list->Items(1)->ImageIndex(), 2);

  EXPECT_TRUE(list->GroupView());
  // The confirm timer is stopped first, so the Enabled check below shows that HandleParam itself
  // started it.
  MainWindow->confirmTimer->SetEnabled(false);
  // A path passed as a parameter gets only its path column, no group (-1) and image 0, and it
  // turns group view off.
  MainWindow->HandleParam(L"C:\\from explorer.doc");
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(Row(list->Items(2)), std::vector<std::wstring>{L"C:\\from explorer.doc"});
  EXPECT_EQ(list->Items(2)->GroupID(), -1);
  EXPECT_EQ(list->Items(2)->ImageIndex(), 0);
  EXPECT_FALSE(list->GroupView()) << "grouping goes off for good";
  EXPECT_TRUE(MainWindow->confirmTimer->Enabled());
  // Stopped again so the timer stays off for the rest of the test.
  MainWindow->confirmTimer->SetEnabled(false);
}

TEST_F(ProgramWindows, FileSizeTexts) {
  const std::wstring sep = UserDecimalSeparator();
  struct Row { size_t size; std::wstring text; };
  // Below 1024 the size is given in bytes; from 1024 on it is given in KB or MB with two decimals
  // and the user's separator, e.g. 1536 / 1024 = 1.5, which shows as "1,50 KB" where the separator
  // is a comma.
  for (const Row& r : {Row{0, L"0 bytes"}, Row{1023, L"1023 bytes"}, Row{1024, L"1" + sep + L"00 KB"},
                       Row{1536, L"1" + sep + L"50 KB"}, Row{1048576, L"1" + sep + L"00 MB"}}) {
    const std::wstring f = tmp / (L"size" + std::to_wstring(r.size));
    MakeFile(f, std::string(r.size, 'x'));
    EXPECT_EQ(FormatFileSize(f), r.text);
  }
  // A missing path or a folder gives "Unable to open file" followed by the path.
  EXPECT_EQ(FormatFileSize(tmp / L"missing.txt"), L"Unable to open file " + (tmp / L"missing.txt"));
  EXPECT_EQ(FormatFileSize(tmp.Path()), L"Unable to open file " + tmp.Path()) << "a folder has no file size";
}

// The size comes from the directory entry: a file that another program holds, in any mode,
// shows its real size.
TEST_F(ProgramWindows, FileSizeOfAHeldFile) {
  struct Holder { const char* name; DWORD access, share; };
  // Each holder combines a different access and share mode, including no sharing at all and
  // delete-only access; the size of 1536 bytes must still read as 1.50 KB.
  for (const Holder& holder : {Holder{"read, no sharing", GENERIC_READ, 0},
                               Holder{"write, no sharing", GENERIC_WRITE, 0},
                               Holder{"read, shared reading", GENERIC_READ, FILE_SHARE_READ},
                               Holder{"delete access, no sharing", DELETE, 0}}) {
    const std::wstring held = tmp / L"held.txt";
    MakeFile(held, std::string(1536, 'x'));
    UniqueKernelHandle h(::CreateFileW(held.c_str(), holder.access, holder.share, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h) << holder.name;
    EXPECT_EQ(FormatFileSize(held), L"1" + UserDecimalSeparator() + L"50 KB") << holder.name;
  }
}

// Reading the size never locks another program out: opening the file with no sharing keeps
// working while the size is read again and again.
TEST_F(ProgramWindows, ReadingTheSizeLeavesTheFileFree) {
  const std::wstring file = tmp / L"shared.txt";
  MakeFile(file, "12345");
  // A reader thread calls FormatFileSize in a loop while this thread opens the file with no
  // sharing 3000 times.
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  const std::wstring fiveBytes = L"5 bytes";
  std::thread reader([&] {
    while (!stop) {
      if (FormatFileSize(file) == fiveBytes) ++reads;
    }
  });
  int opened = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    // Share mode 0 fails with ERROR_SHARING_VIOLATION whenever any other handle is open on the
    // file, so a refusal would mean a size read held the file at that moment.
    UniqueKernelHandle h(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (h) ++opened;
    else if (::GetLastError() == ERROR_SHARING_VIOLATION) ++refused;
  }
  stop = true;
  reader.join();
  // More than 100 good reads proves the two loops really overlapped; without that, zero refusals
  // would prove nothing.
  EXPECT_GT(reads.load(), 100) << "the size was read meanwhile";
  EXPECT_EQ(refused, 0) << "an exclusive open was refused while the size was read";
  // All 3000 opens must succeed, so no failure of another kind hides behind a refusal count of
  // zero.
  EXPECT_EQ(opened, 3000);
}

TEST_F(ProgramWindows, DeleteKeyAndListMenuRemoveEntries) {
  // HandleParam adds four entries and starts the confirm timer, which is stopped at once so it
  // cannot act during the test.
  for (int i = 0; i < 4; ++i) MainWindow->HandleParam(L"C:\\entry" + std::to_wstring(i));
  MainWindow->confirmTimer->SetEnabled(false);
  TListView* list = MainWindow->shredList;
  list->Items(1)->SetSelected(true);
  list->Items(2)->SetSelected(true);
  ::SendMessageW(list->Handle(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(0)->Caption(), L"C:\\entry0");
  EXPECT_EQ(list->Items(1)->Caption(), L"C:\\entry3");
  list->Items(0)->SetSelected(true);
  // Menu item 0 removes the selected row; item 1, checked by its caption, empties the list.
  MainWindow->shredListMenu->Items()->Items(0)->Click();  // "Remove from list"
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0)->Caption(), L"C:\\entry3");
  EXPECT_EQ(MainWindow->shredListMenu->Items()->Items(1)->Caption(), L"Clear list");
  MainWindow->shredListMenu->Items()->Items(1)->Click();
  EXPECT_EQ(list->Count(), 0);
}

// --- OptionsDialog and the registry -------------------------------------------------------------

TEST_F(ProgramWindows, StartUpBoxWritesAndRemovesTheRunValue) {
  // The Run key is created first because a fresh profile may lack it; Reset closes the handle
  // right away.
  UniqueRegKey run;  // a fresh profile may have no Run key yet
  ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ, nullptr, run.Put(), nullptr);
  run.Reset();
  // Unchecking first makes the check that follows a real change, whatever the box held before.
  OptionsDialog->loadAtStartup->SetChecked(false);
  OptionsDialog->loadAtStartup->SetChecked(true);
  // The value named Tamberlock holds the quoted program path followed by /start.
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kRunKey, L"Tamberlock"), L"\"" + ProgramPath() + L"\" /start");
  OptionsDialog->loadAtStartup->SetChecked(false);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kRunKey, L"Tamberlock"), L"<missing>");
  EXPECT_TRUE(messages.empty());

  // With the Run key deleted underneath it, unchecking must report exactly one message, "Key not
  // found", rather than fail silently.
  OptionsDialog->loadAtStartup->SetChecked(true);
  ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, kRunKey), ERROR_SUCCESS);
  ::RegDeleteKeyW(HKEY_CURRENT_USER, kRunKey);
  OptionsDialog->loadAtStartup->SetChecked(false);
  EXPECT_EQ(messages, std::vector<std::wstring>{L"Key not found"});
}

TEST_F(ProgramWindows, ContextMenuBoxesWriteAndRemoveThePerUserVerbs) {
  // The command is the quoted program followed by a quoted %1, the path Explorer passes in.
  const std::wstring command = L"\"" + ProgramPath() + L"\" \"%1\"";
  struct Box { TCheckBox* box; std::wstring verb, shell; };
  for (const Box& b : {Box{OptionsDialog->fileContextMenu, kFileVerb, L"Software\\Classes\\*\\shell"},
                       Box{OptionsDialog->folderContextMenu, kFolderVerb, L"Software\\Classes\\Folder\\shell"}}) {
    b.box->SetChecked(false);
    b.box->SetChecked(true);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, b.verb + L"\\command", nullptr), command);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, b.verb, nullptr), L"<missing>") << "the verb key has no value of its own";
    b.box->SetChecked(false);
    // Unchecking removes the verb key and the emptied shell key above it, but the walk stops at
    // Software\Classes.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, b.verb));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, b.shell)) << "an emptied shell key goes too";
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes")) << "the walk stops at the classes key";
  }
  // A shell key that holds another program's verb stays.
  UniqueRegKey other;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\*\\shell\\OtherTool", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, other.Put(), nullptr);
  other.Reset();
  // With another program's verb under *\shell, only this program's verb key goes and the shell key
  // stays.
  OptionsDialog->fileContextMenu->SetChecked(true);
  OptionsDialog->fileContextMenu->SetChecked(false);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kFileVerb));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\*\\shell\\OtherTool"));
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\*");
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes\\*");
}

TEST_F(ProgramWindows, EmptyParentWalk) {
  UniqueRegKey k;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\TamberlockWalk\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    k.Put(), nullptr);
  k.Reset();
  ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\TamberlockWalk\\Keep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    k.Put(), nullptr);
  k.Reset();
  // DeleteKeyAndEmptyParents deletes C, then B and A as each becomes empty, and stops at
  // TamberlockWalk because it still holds Keep; for a missing key it returns false.
  EXPECT_TRUE(DeleteKeyAndEmptyParents(L"Software\\TamberlockWalk\\A\\B\\C", HKEY_CURRENT_USER));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\TamberlockWalk\\A"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\TamberlockWalk\\Keep"));
  EXPECT_FALSE(DeleteKeyAndEmptyParents(L"Software\\TamberlockWalk\\Missing", HKEY_CURRENT_USER));
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TamberlockWalk");
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TamberlockWalk");
}

// Selecting by index does not raise CBN_SELCHANGE in Win32, so the notification is sent to the
// parent the way a user's pick would send it.
void UserPicks(TComboBox* combo, int index) {
  combo->SetItemIndex(index);
  ::SendMessageW(::GetParent(combo->Handle()), WM_COMMAND, MAKEWPARAM(combo->ControlId(), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo->Handle()));
}

TEST_F(ProgramWindows, SecurityListsAreMirrored) {
  // Each security list mirrors its twin in the other window, both ways; a pick of -1 leaves the
  // twin at its last index, 1.
  UserPicks(OptionsDialog->fileSecurityLevelList, 3);
  EXPECT_EQ(MainWindow->fileSecurityLevelList->ItemIndex(), 3);
  UserPicks(OptionsDialog->driveSecurityLevelList, 4);
  EXPECT_EQ(MainWindow->driveSecurityLevelList->ItemIndex(), 4);
  UserPicks(MainWindow->fileSecurityLevelList, 1);
  EXPECT_EQ(OptionsDialog->fileSecurityLevelList->ItemIndex(), 1);
  UserPicks(MainWindow->driveSecurityLevelList, 2);
  EXPECT_EQ(OptionsDialog->driveSecurityLevelList->ItemIndex(), 2);
  UserPicks(OptionsDialog->fileSecurityLevelList, -1);
  EXPECT_EQ(MainWindow->fileSecurityLevelList->ItemIndex(), 1) << "no selection changes nothing";
}

TEST_F(ProgramWindows, OptionsSaveOnEveryClose) {
  // The Settings item shows the dialog; Cancel then hides it and still saves, so CheckBox4 reads
  // 1.
  MainWindow->settingsItem->Click();
  EXPECT_TRUE(OptionsDialog->Visible());
  OptionsDialog->exitWhenFinished->SetChecked(true);
  OptionsDialog->cancelButton->Press();  // "Cancel" reverts nothing and saves
  EXPECT_FALSE(OptionsDialog->Visible());
  EXPECT_EQ(Ini(L"Options", L"CheckBox4"), L"1");
  EXPECT_EQ(Ini(L"Options", L"CheckBox7"), OptionsDialog->fileContextMenu->Checked() ? L"1" : L"0");
  EXPECT_EQ(Ini(L"Options", L"ComboBox3"), std::to_wstring(OptionsDialog->driveSecurityLevelList->ItemIndex()));
  OptionsDialog->exitWhenFinished->SetChecked(false);
}

// A settings file as the builds before the renaming wrote it, every key set away from its
// default: each value lands in its control, and a save writes back the same keys and values.
TEST_F(ProgramWindows, SettingsFileOfAnEarlierBuildLoadsUnchanged) {
  // In this earlier file every key is set away from its default, so a control that ignores its key
  // would show a different value.
  const char* earlier =
      "[Form1]\r\nComboBox1=3\r\nckSilentOverwriteDriveFreeSpace=1\r\nComboBox3=4\r\n"
      "[Options]\r\nCheckBox6=0\r\nCheckBox9=0\r\nCheckBox10=0\r\nCheckBox7=0\r\nCheckBox8=0\r\nComboBox1=3\r\n"
      "CheckBox2=0\r\nCheckBox3=0\r\nckSilentDestroyFileDir=1\r\nCheckBox4=1\r\nComboBox3=4\r\nCheckBox1=0\r\n"
      "CheckBox5=0\r\n";
  // Each row pairs a section and key with a getter that reads its control and the value expected
  // after loading; the rows marked newer are absent from the file and keep what their boxes were
  // set to just before.
  struct Row { const wchar_t* section; const wchar_t* key; std::function<int()> control; int value; };
  auto box = [](TCheckBox* b) { return [b] { return b->Checked() ? 1 : 0; }; };
  auto list = [](TComboBox* c) { return [c] { return c->ItemIndex(); }; };
  const std::vector<Row> rows = {
      {L"Form1", L"ComboBox1", list(MainWindow->fileSecurityLevelList), 3},
      {L"Form1", L"ckSilentOverwriteDriveFreeSpace", box(MainWindow->wipeSilently), 1},
      {L"Form1", L"ComboBox3", list(MainWindow->driveSecurityLevelList), 4},
      {L"Form1", L"TrayNoticeShown", box(MainWindow->trayNoticeShown), 0},  // newer: keeps its default
      {L"Options", L"CheckBox6", box(OptionsDialog->loadAtStartup), 0},
      {L"Options", L"CheckBox9", box(OptionsDialog->minimizeAtStartup), 0},
      {L"Options", L"CheckBox10", box(OptionsDialog->balloonWhenFinished), 0},
      {L"Options", L"CheckBox7", box(OptionsDialog->fileContextMenu), 0},
      {L"Options", L"CheckBox8", box(OptionsDialog->folderContextMenu), 0},
      {L"Options", L"DriveContextMenu", box(OptionsDialog->driveContextMenu), 1},  // newer
      {L"Options", L"ComboBox1", list(OptionsDialog->fileSecurityLevelList), 3},
      {L"Options", L"CheckBox2", box(OptionsDialog->reduceMemoryUsage), 0},
      {L"Options", L"CheckBox3", box(OptionsDialog->deleteSubfolders), 0},
      {L"Options", L"ckSilentDestroyFileDir", box(OptionsDialog->shredSilently), 1},
      {L"Options", L"CheckBox4", box(OptionsDialog->exitWhenFinished), 1},
      {L"Options", L"AskBeforeShredding", box(OptionsDialog->askBeforeShredding), 1},  // newer
      {L"Options", L"ComboBox3", list(OptionsDialog->driveSecurityLevelList), 4},
      {L"Options", L"CheckBox1", box(OptionsDialog->wipeMftFreeSpace), 0},
      {L"Options", L"CheckBox5", box(OptionsDialog->wipeFatFreeSpace), 0},
      {L"Options", L"AskBeforeWiping", box(OptionsDialog->askBeforeWiping), 1},  // newer
  };
  // Every key of the file that the windows write is one of the rows: nothing more, nothing less.
  auto keysOf = [](const wchar_t* section) {
    std::vector<wchar_t> buf(8192);
    const DWORD n = ::GetPrivateProfileSectionW(section, buf.data(), DWORD(buf.size()), SettingsFile().c_str());
    std::vector<std::wstring> keys;
    // The buffer holds null-terminated key=value strings ended by an empty one; n counts the
    // characters copied, so the walk stops at n or at the empty string.
    for (const wchar_t* p = buf.data(); p < buf.data() + n && *p; p += wcslen(p) + 1) keys.push_back(p);
    return keys;
  };

  // A save into the current file first takes a snapshot that is put back at the end.
  TSettingsFile mainStore, optionsStore;
  mainStore.SetForm(MainWindow);
  optionsStore.SetForm(OptionsDialog);
  mainStore.Transfer(stSave);
  optionsStore.Transfer(stSave);
  const std::string before = ReadFileBytes(SettingsFile());

  // The keys the earlier builds did not know keep what their boxes hold: here, the defaults.
  MainWindow->trayNoticeShown->SetChecked(false);
  OptionsDialog->askBeforeShredding->SetChecked(true);
  OptionsDialog->askBeforeWiping->SetChecked(true);
  OptionsDialog->driveContextMenu->SetChecked(true);
  // Overwriting the file with the earlier content and loading puts each value into its control.
  MakeFile(SettingsFile(), earlier);
  mainStore.Transfer(stLoad);
  optionsStore.Transfer(stLoad);
  for (const Row& r : rows) EXPECT_EQ(r.control(), r.value) << r.section << L"/" << r.key;

  ::DeleteFileW(SettingsFile().c_str());
  // Saving into a deleted file shows exactly the keys the windows write.
  mainStore.Transfer(stSave);
  optionsStore.Transfer(stSave);
  std::vector<std::wstring> expected[2];
  for (const Row& r : rows) {
    EXPECT_EQ(Ini(r.section, r.key), std::to_wstring(r.value)) << r.section << L"/" << r.key;
    // The bool comparison picks index 0 for Form1 and 1 for Options; the rows are listed in the
    // order the save writes its keys, because the comparison below also checks that order.
    expected[r.section == std::wstring(L"Options")].push_back(std::wstring(r.key) + L"=" + std::to_wstring(r.value));
  }
  EXPECT_EQ(keysOf(L"Form1"), expected[0]);
  EXPECT_EQ(keysOf(L"Options"), expected[1]);

  // Back to what the other tests expect.
  MakeFile(SettingsFile(), before);
  // Loading the snapshot returns the controls to their state before this test.
  mainStore.Transfer(stLoad);
  optionsStore.Transfer(stLoad);
}

TEST_F(ProgramWindows, BalloonOnFocusOfTheShellBoxes) {
  std::vector<std::wstring> balloons;
  // Only notifications that carry balloon text (NIF_INFO) are recorded, and the hook returns TRUE
  // as a successful call would.
  TTrayIcon::SetNotifyFunction([&](DWORD, const NOTIFYICONDATAW& d) {
    if (d.uFlags & NIF_INFO) balloons.push_back(d.szInfo);
    return TRUE;
  });
  OptionsDialog->Show();
  OptionsDialog->pages->SetActivePageIndex(0);
  for (TCheckBox* box : {OptionsDialog->loadAtStartup, OptionsDialog->fileContextMenu, OptionsDialog->folderContextMenu}) box->SetFocus();
  TTrayIcon::SetNotifyFunction(nullptr);
  OptionsDialog->Hide();
  // Focusing the three boxes gives three balloons, and both context-menu boxes show the same
  // folder text.
  ASSERT_EQ(balloons.size(), 3u);
  EXPECT_EQ(balloons[0], L"Tamberlock Windows startup requires administrator privileges");
  EXPECT_EQ(balloons[1], L"Tamberlock option to Folder Windows Explorer context menu requires administrator privileges");
  EXPECT_EQ(balloons[2], balloons[1]);
}

TEST_F(ProgramWindows, HelpAndAbout) {
  std::vector<std::pair<std::wstring, int>> opened;
  // The shell-open function is replaced so that the help target and show mode are recorded rather
  // than opened.
  TMainWindow::SetShellOpenFunction([&](const std::wstring& target, int show) { opened.emplace_back(target, show); });
  MainWindow->helpItem->Click();
  ::SendMessageW(::GetParent(MainWindow->helpLink->Handle()), WM_COMMAND, MAKEWPARAM(MainWindow->helpLink->ControlId(), STN_CLICKED),
                 reinterpret_cast<LPARAM>(MainWindow->helpLink->Handle()));
  TMainWindow::SetShellOpenFunction(nullptr);
  // Both the Help item and the help link's STN_CLICKED open the same help page, whose last 10
  // characters are "\help.html", with SW_SHOW.
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& [target, show] : opened) {
    EXPECT_EQ(target, TMainWindow::HelpPagePath());
    EXPECT_EQ(target.substr(target.size() - 10), L"\\help.html");
    EXPECT_EQ(show, SW_SHOW);
  }
  MainWindow->aboutItem->Click();
  // About switches the main window to page 2, and page 0 is restored afterwards.
  EXPECT_EQ(MainWindow->pages->ActivePageIndex(), 2);
  MainWindow->pages->SetActivePageIndex(0);
}

// The size a question or a job names counts each file once, also when it is listed itself
// and inside a listed folder.
TEST(EntrySizes, AFileInsideAListedFolderCountsOnce) {
  TempDir tmp;
  MakeDir(tmp / L"folder");
  MakeFile(tmp / L"folder\\a.bin", std::string(3000, 'a'));
  MakeFile(tmp / L"folder\\b.bin", std::string(5000, 'b'));
  MakeFile(tmp / L"alone.bin", std::string(700, 'c'));
  // The folder holds 3000 + 5000 = 8000 bytes and alone.bin 700, so the total is 8700: a.bin is
  // not counted again, which would give 11700.
  EXPECT_EQ(TotalSizeOf({tmp / L"folder", tmp / L"folder\\a.bin", tmp / L"alone.bin"}), 8700);
  // "FOLDER\" with another case and a trailing backslash is still the same folder, so a.bin inside
  // it counts once: 8000.
  EXPECT_EQ(TotalSizeOf({tmp / L"folder\\a.bin", tmp / L"FOLDER\\"}), 8000);
  // Two separate files simply add up: 3000 + 700 = 3700.
  EXPECT_EQ(TotalSizeOf({tmp / L"folder\\a.bin", tmp / L"alone.bin"}), 3700);
}

}  // namespace
