// The program's windows from the keyboard and on screen: page switching, unique mnemonics,
// the options dialog in front of the main window, and message boxes owned and centred.
#include "support/GuiHelpers.h"

#include "app/ProgramFixture.h"

#include "TamberlockVersion.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <atomic>
#include <cwctype>
#include <set>
#include <thread>

namespace {

// Holds keys down for its own lifetime by rewriting the thread's keyboard state, so posted key
// messages are read with these modifiers held. The earlier state is put back when it goes out of
// scope.
class THeldKeys {
 public:
  // The current state is saved first, then a second copy gets the high bit (0x80, "down") set for
  // each listed key. Any key not listed keeps whatever state it had.
  explicit THeldKeys(std::initializer_list<BYTE> keys) {
    ::GetKeyboardState(FSaved);
    BYTE state[256];
    ::GetKeyboardState(state);
    for (BYTE k : keys) state[k] = 0x80;
    ::SetKeyboardState(state);
  }
  // Restores all 256 saved entries, including keys that were not held.
  ~THeldKeys() { ::SetKeyboardState(FSaved); }

 private:
  // One byte per virtual key, filled by GetKeyboardState in the constructor.
  BYTE FSaved[256];
};

// Posts one press and release of a key to the focused window, then pumps messages so the keystroke
// has been handled when this returns.
void PressKey(WORD key) {
  HWND target = ::GetFocus();
  // The ASSERT returns from PressKey if nothing has focus. Otherwise the key down goes out with
  // lParam 1 (a repeat count of 1), and the key up with 0xC0000001 (repeat count 1, previous-state
  // and transition bits set).
  ASSERT_NE(target, nullptr);
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  // Pumping here, inside the caller's scope, means the messages are handled while a caller's
  // THeldKeys is still alive. Left to a later pump, they would be read with the modifiers already
  // released.
  Application().ProcessMessages();
}

// Sends Ctrl+key, or Ctrl+Shift+key when shift is true. The held keys are released when `held`
// goes out of scope, after PressKey has pumped the messages.
void PressCtrl(WORD key, bool shift = false) {
  THeldKeys held = shift ? THeldKeys{VK_CONTROL, VK_SHIFT} : THeldKeys{VK_CONTROL};
  PressKey(key);
}

// The mnemonic letters of the items of one menu level, with the first duplicate if any.
std::wstring DuplicateMnemonic(HMENU menu) {
  // Letters are stored upper-cased, so "&file" in one item and "&Folder" in another count as the
  // same mnemonic F.
  std::set<wchar_t> seen;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
    wchar_t text[256] = {};
    // Items with no text, such as separators, return 0 and are skipped.
    if (::GetMenuStringW(menu, i, text, 256, MF_BYPOSITION) <= 0) continue;
    std::wstring s = text;
    // Only the first real mnemonic of an item counts: the loop breaks after it. The search resumes
    // at p + 2 so the second '&' of an escaped "&&" is not read as a mnemonic marker. A trailing
    // '&' ends the loop through p + 1 < s.size().
    for (size_t p = s.find(L'&'); p != std::wstring::npos && p + 1 < s.size(); p = s.find(L'&', p + 2)) {
      // "&&" is a literal ampersand: this continues to the next '&' after the pair.
      if (s[p + 1] == L'&') continue;
      // insert(...).second is false when the letter was already seen. The whole caption of the
      // second item with that letter is returned.
      if (!seen.insert(std::towupper(s[p + 1])).second) return s;
      break;
    }
  }
  // An empty string means every item with a mnemonic has a different letter.
  return L"";
}

// A message box seen from a helper thread: its owner and its centre, then OK.
struct TSeenBox {
  // The box's owner window as read by the helper thread, or null if it has none.
  HWND owner = nullptr;
  // The box's screen rectangle, used to check its centre.
  RECT rect{};
  // Set once the box was seen. If it stays false, no window with the title appeared in the polling
  // time.
  bool found = false;
  // True only when there is an owner and that owner is disabled while the box is up.
  bool ownerDisabled = false;  // modal to its owner
};

// Runs `show` on this thread, which stays inside the box's modal loop until the box closes.
// Meanwhile a helper thread finds the box, records its owner and rectangle, and posts IDOK to
// close it, which lets show() return before join().
TSeenBox ShowRealBoxAndLook(const std::function<void()>& show, const std::wstring& title) {
  TSeenBox seen;
  std::atomic<bool> done{false};
  std::thread looker([&] {
    // Polls up to 400 times with 25 ms sleeps, about 10 seconds in all, stopping as soon as the
    // box is found.
    for (int i = 0; i < 400 && !seen.found; ++i) {
      if (HWND box = FindOwnWindow(title)) {
        ::Sleep(100);  // placed while it is being activated
        // The owner and its enabled state are read while the box is still open, because the owner
        // is re-enabled once the box closes.
        seen.owner = ::GetWindow(box, GW_OWNER);
        seen.ownerDisabled = seen.owner && !::IsWindowEnabled(seen.owner);
        ::GetWindowRect(box, &seen.rect);
        seen.found = true;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        break;
      }
      ::Sleep(25);
    }
    done = true;
  });
  // The message dialog function is set to nullptr before show(), so the call below reaches the box
  // that the helper thread is watching for.
  dialogs::SetMessageDialogFunction(nullptr);
  show();
  // join() comes after show() has returned, which happens only once the helper's IDOK closed the
  // box.
  looker.join();
  return seen;
}

// Compares the centres of the two screen rectangles with 3 pixels of slack on each axis. For
// example, an owner spanning x 100..900 and a box spanning 350..650 both have centre 500.
void ExpectCentredOn(HWND owner, const RECT& box) {
  RECT o{};
  ::GetWindowRect(owner, &o);
  // Integer halves are used, so odd widths round down on both sides alike.
  EXPECT_NEAR((o.left + o.right) / 2, (box.left + box.right) / 2, 3);
  EXPECT_NEAR((o.top + o.bottom) / 2, (box.top + box.bottom) / 2, 3);
}

// Starts each test with the main window shown, restored and on its first page. It leaves the
// options dialog hidden and both page controls on page 0, so keyboard tests do not depend on an
// earlier test.
class WindowsAndKeys : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    // SW_RESTORE brings the window back from a minimized or maximized state, so measurements are
    // taken against its normal size.
    MainWindow->Show();
    ::ShowWindow(MainWindow->Handle(), SW_RESTORE);
    MainWindow->pages->SetActivePageIndex(0);
    Application().ProcessMessages();
  }
  // The resets run before the fixture's own TearDown.
  void TearDown() override {
    OptionsDialog->Hide();
    OptionsDialog->pages->SetActivePageIndex(0);
    MainWindow->pages->SetActivePageIndex(0);
    ProgramWindows::TearDown();
  }
};

// Walks the pages 0 → 1 → 2 → 1 → 0: Ctrl+Tab and Ctrl+PgDn move forward, Ctrl+Shift+Tab and
// Ctrl+PgUp move back.
TEST_F(WindowsAndKeys, CtrlKeysSwitchTheMainWindowsPages) {
  // Focus sits in a control inside page 0, so the Ctrl keys are checked from within a page, not
  // only from the tab strip.
  MainWindow->shredList->SetFocus();
  PressCtrl(VK_TAB);
  EXPECT_EQ(MainWindow->pages->ActivePageIndex(), 1);
  PressCtrl(VK_NEXT);
  EXPECT_EQ(MainWindow->pages->ActivePageIndex(), 2);
  PressCtrl(VK_TAB, true);
  EXPECT_EQ(MainWindow->pages->ActivePageIndex(), 1);
  PressCtrl(VK_PRIOR);
  EXPECT_EQ(MainWindow->pages->ActivePageIndex(), 0);
  // The page tabs are a stop of the Tab key.
  ::SetFocus(MainWindow->pages->TabStrip());
  // A plain Tab from the tab strip must land on a control inside the first page.
  PressKey(VK_TAB);
  HWND next = ::GetFocus();
  EXPECT_TRUE(::IsChild(MainWindow->fileShredderPage->Handle(), next));
}

// Opens the options dialog and moves to its third page with Ctrl+Tab. Tab then reaches the drive
// security level combo, and the arrow key changes the level in both windows.
TEST_F(WindowsAndKeys, OptionsSecurityLevelsAreReachedAndSetFromTheKeyboard) {
  MainWindow->OnSettingsClick(MainWindow);
  Application().ProcessMessages();
  // If the dialog is not active, the keys below would go to the main window; the ASSERT stops the
  // test there.
  ASSERT_EQ(::GetActiveWindow(), OptionsDialog->Handle());
  EXPECT_EQ(OptionsDialog->pages->ActivePageIndex(), 0);
  PressCtrl(VK_TAB);
  EXPECT_EQ(OptionsDialog->pages->ActivePageIndex(), 1);
  PressCtrl(VK_TAB);
  EXPECT_EQ(OptionsDialog->pages->ActivePageIndex(), 2);
  // From the tabs, Tab reaches the drive wipe's security level, and the arrow key sets it.
  ::SetFocus(OptionsDialog->pages->TabStrip());
  PressKey(VK_TAB);
  HWND combo = OptionsDialog->driveSecurityLevelList->Handle();
  HWND focus = ::GetFocus();
  // The focus may be the combo itself or a child window of it.
  ASSERT_TRUE(focus == combo || ::IsChild(combo, focus));
  OptionsDialog->driveSecurityLevelList->SetItemIndex(0);
  // Both lists start at 0 so the step to 1 shows that changing the dialog's list also changes the
  // main window's list.
  MainWindow->driveSecurityLevelList->SetItemIndex(0);
  PressKey(VK_DOWN);
  EXPECT_EQ(OptionsDialog->driveSecurityLevelList->ItemIndex(), 1);
  EXPECT_EQ(MainWindow->driveSecurityLevelList->ItemIndex(), 1);
  // Ctrl+PgUp still switches pages while the focus is inside the combo: page 2 goes back to 1.
  PressCtrl(VK_PRIOR);
  EXPECT_EQ(OptionsDialog->pages->ActivePageIndex(), 1);
}

// Checks the menu bar's own items and then each drop-down menu separately, since a mnemonic only
// has to be unique among the items of one level.
TEST_F(WindowsAndKeys, EachMnemonicIsUniqueWithinItsMenu) {
  HMENU bar = ::GetMenu(MainWindow->Handle());
  ASSERT_NE(bar, nullptr);
  // An empty result means no duplicate; otherwise gtest prints the caption that repeated a letter.
  EXPECT_EQ(DuplicateMnemonic(bar), L"");
  // Items without a drop-down return null from GetSubMenu and are skipped.
  for (int i = 0, n = ::GetMenuItemCount(bar); i < n; ++i)
    if (HMENU sub = ::GetSubMenu(bar, i)) {
      EXPECT_EQ(DuplicateMnemonic(sub), L"") << "menu " << i;
    }
  // The two Add items begin with the same words, so they use different letters, F and o.
  EXPECT_EQ(MainWindow->addFilesItem->Caption(), L"Add &Files...");
  EXPECT_EQ(MainWindow->addFolderItem->Caption(), L"Add F&older...");
}

// Opens the options dialog twice. The first time, its owner and centre are checked. The second
// time, after the main window was activated, the dialog must be the active window again.
TEST_F(WindowsAndKeys, OptionsDialogIsOwnedCentredAndComesBackToTheFront) {
  MainWindow->OnSettingsClick(MainWindow);
  Application().ProcessMessages();
  // GW_OWNER gives the owner window, which here must be the main window.
  EXPECT_EQ(::GetWindow(OptionsDialog->Handle(), GW_OWNER), MainWindow->Handle());
  RECT d{};
  ::GetWindowRect(OptionsDialog->Handle(), &d);
  ExpectCentredOn(MainWindow->Handle(), d);
  // Another window is activated (a click on the main window), then the dialog is opened again:
  // it comes back as the active window. Staying above its owner is the toolkit test's.
  ::SetActiveWindow(MainWindow->Handle());
  // The ASSERT makes sure the dialog really lost activation, so the check after reopening means
  // something.
  Application().ProcessMessages();
  ASSERT_EQ(::GetActiveWindow(), MainWindow->Handle());
  // Opened again: it is the active window.
  MainWindow->OnSettingsClick(MainWindow);
  Application().ProcessMessages();
  EXPECT_EQ(::GetActiveWindow(), OptionsDialog->Handle());
}

// Shows a real information box first over the main window, then over the options dialog. Each time
// the box must be owned by the active window, must disable that owner, and must be centred on it.
TEST_F(WindowsAndKeys, MessageBoxesAreOwnedByTheirWindowAndCentredOnIt) {
  ::SetActiveWindow(MainWindow->Handle());
  // The owner for message boxes is taken from the active window.
  EXPECT_EQ(dialogs::MessageDialogOwner(), MainWindow->Handle());
  TSeenBox onMain = ShowRealBoxAndLook([] { dialogs::ShowInfoMessage(L"Box over the main window"); }, L"Information");
  ASSERT_TRUE(onMain.found);
  EXPECT_EQ(onMain.owner, MainWindow->Handle());
  // A disabled owner shows the box is modal to that window.
  EXPECT_TRUE(onMain.ownerDisabled);
  ExpectCentredOn(MainWindow->Handle(), onMain.rect);

  MainWindow->OnSettingsClick(MainWindow);
  Application().ProcessMessages();
  // With the options dialog open and active, it becomes the owner in place of the main window.
  EXPECT_EQ(dialogs::MessageDialogOwner(), OptionsDialog->Handle());
  TSeenBox onOptions = ShowRealBoxAndLook([] { dialogs::ShowInfoMessage(L"Box over the options"); }, L"Information");
  ASSERT_TRUE(onOptions.found);
  EXPECT_EQ(onOptions.owner, OptionsDialog->Handle());
  EXPECT_TRUE(onOptions.ownerDisabled);
  ExpectCentredOn(OptionsDialog->Handle(), onOptions.rect);
  // Once the box is closed, its owner is enabled again.
  EXPECT_TRUE(::IsWindowEnabled(OptionsDialog->Handle()));
}

// Reads the text of one cell, item row and sub column, into a 256-character buffer; longer text is
// cut to 255 characters.
std::wstring ListText(HWND lv, int item, int sub) {
  wchar_t buf[256] = {};
  ListView_GetItemText(lv, item, sub, buf, 256);
  return buf;
}

// Finds the row of drive C: on the second page, checks its size columns, then checks the four
// column captions.
TEST_F(WindowsAndKeys, DriveSizesCarryUnitsInTheUsersFormatUnderTheSameCaptions) {
  MainWindow->pages->SetActivePageIndex(1);
  HWND lv = MainWindow->driveList->Handle();
  int row = -1;
  // If several rows show "C:", the last one is used; the ASSERT stops the test when there is none.
  for (int i = 0; i < MainWindow->driveList->Count(); ++i)
    if (MainWindow->driveList->Items(i)->Caption() == L"C:") row = i;
  ASSERT_GE(row, 0);
  ULARGE_INTEGER available{}, total{}, free{};
  // The expected total is read from the system directly, in the form StrFormatByteSizeW gives,
  // which follows the user's number format.
  ASSERT_TRUE(::GetDiskFreeSpaceExW(L"C:", &available, &total, &free));
  wchar_t expected[64] = {};
  ::StrFormatByteSizeW(static_cast<LONGLONG>(total.QuadPart), expected, 64);
  // Column 3 is TotalSpace and must match the system's formatting exactly.
  EXPECT_EQ(ListText(lv, row, 3), expected);
  // Columns 1 to 3 each carry a unit, either "bytes" or a unit containing "B".
  for (int sub = 1; sub <= 3; ++sub) {
    const std::wstring text = ListText(lv, row, sub);
    EXPECT_TRUE(text.find(L"bytes") != std::wstring::npos || text.find(L"B") != std::wstring::npos) << text;
  }
  // The captions stay the same whatever format the values use.
  const wchar_t* captions[] = {L"Name", L"FreeSpace", L"UsedSpace", L"TotalSpace"};
  for (int c = 0; c < 4; ++c) {
    wchar_t text[64] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = text;
    col.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(lv, c, &col));
    EXPECT_STREQ(text, captions[c]);
  }
}

// One row of the completion message table: bytes written, the elapsed milliseconds, and the
// duration text expected for them.
struct WipeDone {
  int64_t bytes;
  uint64_t ms;
  const wchar_t* duration;
};

// Runs the same checks once for each WipeDone value given below.
class WipeDoneMessage : public testing::TestWithParam<WipeDone> {};

// The whole message is compared, with the size built by DriveSizeText and the duration given by
// the table row.
TEST_P(WipeDoneMessage, NamesTheDriveTheAmountAndTheTime) {
  const WipeDone w = GetParam();
  const std::wstring text = WipeDoneText(L"T:", w.bytes, w.ms);
  EXPECT_EQ(text, L"The operation completed successfully.\r\n\r\nThe free space of T: was wiped: " +
                      DriveSizeText(w.bytes) + L" written in " + w.duration + L".");
  // DurationText alone must give the same duration as the message.
  EXPECT_EQ(DurationText(w.ms), w.duration);
}

// Worked rows: 4600 ms gives "5 seconds", so parts of a second round to the nearest. 125000 ms is
// 125 s, which gives "2 minutes 5 seconds". 3723000 ms is 1 h 2 min 3 s, shown as "1 hour 2
// minutes", so seconds are left out once there are hours. Zero bytes is also accepted.
INSTANTIATE_TEST_SUITE_P(Table, WipeDoneMessage,
                         testing::Values(WipeDone{1536, 1000, L"1 second"}, WipeDone{52428800, 4600, L"5 seconds"},
                                         WipeDone{5368709120LL, 125000, L"2 minutes 5 seconds"},
                                         WipeDone{0, 3723000, L"1 hour 2 minutes"}));

// 52428800 bytes is 50 × 1024², 5368709120 is 5 × 1024³, and 1536 is 1.5 × 1024, so each falls
// into a different unit.
TEST(DriveSizeText, UsesTheUnitOfTheSize) {
  EXPECT_NE(DriveSizeText(52428800).find(L"MB"), std::wstring::npos);
  EXPECT_NE(DriveSizeText(5368709120LL).find(L"GB"), std::wstring::npos);
  EXPECT_NE(DriveSizeText(1536).find(L"KB"), std::wstring::npos);
}

// The band's words laid out as the label wraps them: no line holds a lone word.
TEST_F(WindowsAndKeys, TheDriveWipeBandWrapsWithoutADanglingWord) {
  // The band's first control is taken as the label, so the band must have one.
  ASSERT_FALSE(MainWindow->driveWipeBand->Controls().empty());
  TWinControl* band = MainWindow->driveWipeBand->Controls().front();
  const std::wstring text = band->Caption();
  // The caption has no hard line breaks, so all wrapping is left to the label's width.
  EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
  EXPECT_NE(text.find(L"including the contents of deleted files and folder, will be wiped like a new drive."),
            std::wstring::npos);
  HDC dc = ::GetDC(band->Handle());
  HGDIOBJ old = ::SelectObject(dc, band->Font());
  std::vector<std::wstring> lines{L""};
  size_t start = 0;
  // Lays out the words greedily at the label's client width with its font: a word goes on the
  // current line while the line still fits, and otherwise starts a new line.
  while (start < text.size()) {
    size_t end = text.find(L' ', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring word = text.substr(start, end - start);
    // The first word of a line is taken alone, with no leading space.
    const std::wstring tryLine = lines.back().empty() ? word : lines.back() + L" " + word;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, tryLine.c_str(), static_cast<int>(tryLine.size()), &size);
    // A word is moved down only when the current line already holds something, so one word wider
    // than the label stays on a line of its own.
    if (size.cx > band->ClientWidth() && !lines.back().empty()) lines.push_back(word);
    else lines.back() = tryLine;
    // end + 1 steps past the space. At the last word, end is text.size(), so start goes past the
    // end and the loop stops.
    start = end + 1;
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(band->Handle(), dc);
  // A rectangle of the label's width and zero height; DT_CALCRECT works out the height the wrapped
  // text needs.
  RECT r{0, 0, band->ClientWidth(), 0};
  HDC measure = ::GetDC(band->Handle());
  HGDIOBJ old2 = ::SelectObject(measure, band->Font());
  // With DT_CALCRECT nothing is drawn, and the return value is the height of the wrapped text.
  const int height = ::DrawTextW(measure, text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT);
  ::SelectObject(measure, old2);
  ::ReleaseDC(band->Handle(), measure);
  // The wrapped text must fit in the label's client height, or its last lines would be cut off.
  EXPECT_LE(height, band->ClientHeight()) << "all of it is shown";
  // A line with no space holds a single word, which is the dangling word this test rules out.
  for (const std::wstring& line : lines) EXPECT_NE(line.find(L' '), std::wstring::npos) << "lone word: " << line;
}

// Moves the help page aside so that opening it fails, then clicks Help and checks that the one
// message names the page and the system's reason.
TEST_F(WindowsAndKeys, HelpThatCannotBeOpenedIsNamedWithTheReason) {
  const std::wstring page = TMainWindow::HelpPagePath();
  const std::wstring aside = page + L".aside";
  // If the page does not exist, the move fails and moved stays false, so there is nothing to move
  // back.
  const bool moved = ::MoveFileW(page.c_str(), aside.c_str()) != FALSE;
  TMainWindow::SetShellOpenFunction(nullptr);
  MainWindow->helpItem->Click();
  // The page is put back before any ASSERT can end the test, so a failure here still leaves the
  // file in place.
  if (moved) ::MoveFileW(aside.c_str(), page.c_str());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], TMainWindow::HelpFailureText(page, ERROR_FILE_NOT_FOUND));
  // rfind(x, 0) == 0 means the message starts with x: the fixed first line, the page path and a
  // blank line.
  EXPECT_EQ(messages[0].rfind(L"The help page could not be opened:\r\n" + page + L"\r\n\r\n", 0), 0u);
  // The fixed text around the path is 40 characters: 34 for the sentence, 2 for its line break and
  // 4 for the blank line. Being longer than page.size() + 40 means something follows, namely the
  // reason.
  EXPECT_GT(messages[0].size(), page.size() + 40) << "the system's reason follows";
}

TEST_F(WindowsAndKeys, AboutShowsVersionCopyrightLicenceAndTheHelpsPlace) {
  // The string literal and the version macro join into one wide literal at compile time.
  EXPECT_EQ(MainWindow->aboutCaption->Caption(), L"Tamberlock v " TAMBERLOCK_VERSION_SHORT);
  const std::wstring details = MainWindow->aboutDetails->Caption();
  EXPECT_NE(details.find(L"Version " TAMBERLOCK_VERSION), std::wstring::npos);
  EXPECT_NE(details.find(L"Copyright \u00A9"), std::wstring::npos);
  EXPECT_NE(details.find(L"without warranty"), std::wstring::npos);
  EXPECT_NE(details.find(L"Help: " + TMainWindow::HelpPagePath()), std::wstring::npos);
}

// Dangerous targets, refused by every route that adds to the list, with the reason.
enum class TRoute { AddFilesButton, AddFolderButton, FileDrop, FolderDrop, CommandLine, Explorer };
// One refused case: the route used to add, the folder to add, and words the refusal must contain.
struct RefusedTarget {
  TRoute route;
  int folder;  // CSIDL, or -1 for the drive root, -2 for this program's folder
  const wchar_t* says;
};

// Turns RefusedTarget::folder into a path. -1 gives the root of C:, -2 gives the folder of the
// running executable, and any other value is asked of SHGetFolderPathW.
std::wstring TargetPath(int folder) {
  if (folder == -1) return L"C:\\";
  if (folder == -2) {
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring p = exe;
    // Cuts the executable's path at its last backslash, leaving its folder without a trailing
    // separator.
    return p.substr(0, p.find_last_of(L'\\'));
  }
  wchar_t path[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path);
  // If SHGetFolderPathW fails, the buffer stays zeroed and the path is empty, which the test's
  // ASSERT catches.
  return path;
}

// Adds one path through the entry point each route uses. The drop routes pass the window's drop
// target and a zero point.
void AddByRoute(TRoute route, const std::wstring& path) {
  switch (route) {
    case TRoute::AddFilesButton: MainWindow->AddFileEntry(path); break;
    case TRoute::AddFolderButton: MainWindow->AddFolderEntry(path); break;
    case TRoute::FileDrop: MainWindow->OnFileDropped(MainWindow->dropFiles, path, POINT{}); break;
    case TRoute::FolderDrop: MainWindow->OnFolderDropped(MainWindow->dropFiles, path, POINT{}); break;
    case TRoute::CommandLine: MainWindow->ProcessCommandLine({path}); break;
    case TRoute::Explorer: MainWindow->HandleParam(path); break;
  }
}

// Uses the program window fixture, plus one RefusedTarget per test instance.
class RefusedTargets : public ProgramWindows, public testing::WithParamInterface<RefusedTarget> {};

// A refused target leaves the list empty, never starts the confirmation timer, and shows exactly
// one message naming the path and the reason.
TEST_P(RefusedTargets, AreNotAddedAndTheMessageSaysWhy) {
  const RefusedTarget r = GetParam();
  const std::wstring path = TargetPath(r.folder);
  ASSERT_FALSE(path.empty());
  // The timer is disabled first, so if it is enabled afterwards, the add went as far as asking for
  // confirmation.
  MainWindow->confirmTimer->SetEnabled(false);
  AddByRoute(r.route, path);
  EXPECT_EQ(MainWindow->shredList->Count(), 0);
  EXPECT_FALSE(MainWindow->confirmTimer->Enabled()) << "nothing is asked about";
  ASSERT_EQ(messages.size(), 1u);
  // The message must begin with the path followed by " was not added: it "; the reason text
  // follows.
  EXPECT_EQ(messages[0].rfind(path + L" was not added: it ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find(r.says), std::wstring::npos) << messages[0];
}

// The drive root is refused by every folder-taking route with a pointer to Drive Wipe. The system
// folders, the user profile and the program's own folder are each tried through one route.
INSTANTIATE_TEST_SUITE_P(
    Routes, RefusedTargets,
    testing::Values(RefusedTarget{TRoute::AddFolderButton, -1, L"use Drive Wipe to clean a drive's free space"},
                    RefusedTarget{TRoute::FolderDrop, -1, L"use Drive Wipe to clean a drive's free space"},
                    RefusedTarget{TRoute::CommandLine, -1, L"use Drive Wipe to clean a drive's free space"},
                    RefusedTarget{TRoute::Explorer, -1, L"use Drive Wipe to clean a drive's free space"},
                    RefusedTarget{TRoute::AddFolderButton, CSIDL_WINDOWS, L"the Windows folder"},
                    RefusedTarget{TRoute::Explorer, CSIDL_PROGRAM_FILES, L"a Program Files folder"},
                    RefusedTarget{TRoute::FolderDrop, CSIDL_PROGRAM_FILESX86, L"a Program Files folder"},
                    RefusedTarget{TRoute::CommandLine, CSIDL_COMMON_APPDATA, L"the ProgramData folder"},
                    RefusedTarget{TRoute::FileDrop, CSIDL_PROFILE, L"your user profile folder"},
                    RefusedTarget{TRoute::AddFilesButton, -2, L"Tamberlock's own folder"}));

// Files and folders inside a protected folder are not refused: a file in the Windows folder and a
// temporary folder are both added with no message.
TEST_F(ProgramWindows, WhatIsInsideTheProtectedFoldersMayBeAdded) {
  // win.ini is only named here; the test does not check that it exists.
  const std::wstring inside = TargetPath(CSIDL_WINDOWS) + L"\\win.ini";
  MainWindow->AddFileEntry(inside);
  MainWindow->AddFolderEntry(tmp.Path());
  EXPECT_EQ(MainWindow->shredList->Count(), 2);
  EXPECT_TRUE(messages.empty());
  // Empties the list again after the count has been checked.
  MainWindow->ClearList();
}

}  // namespace
