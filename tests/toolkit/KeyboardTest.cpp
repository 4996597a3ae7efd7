// Keyboard use of forms: page switching with Ctrl, the Tab order through the page tabs, visible
// focus, and Enter and Escape in a modal form.
#include "support/GuiHelpers.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

using namespace tk;

namespace {

// Holds modifier keys down in this thread's keyboard state, as GetKeyState sees them.
class THeldKeys {
 public:
  explicit THeldKeys(std::initializer_list<BYTE> keys) {
    ::GetKeyboardState(FSaved);
    BYTE state[256];
    ::GetKeyboardState(state);
    for (BYTE k : keys) state[k] = 0x80;
    ::SetKeyboardState(state);
  }
  ~THeldKeys() { ::SetKeyboardState(FSaved); }

 private:
  BYTE FSaved[256];
};

// A key pressed on the window that has the focus, then every message handled.
void PressKey(WORD key) {
  HWND target = ::GetFocus();
  ASSERT_NE(target, nullptr);
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  Application().ProcessMessages();
}

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    form.SetClientSize(420, 300);
    pages = new TPageControl(&form, &form);
    pages->SetBounds(8, 8, 400, 240);
    for (const wchar_t* caption : {L"General", L"File Sheredder", L"Drive Wipper"}) {
      auto* page = new TTabSheet(&form, pages, caption);
      auto* box = new TCheckBox(&form, page, std::wstring(L"Box on ") + caption);
      box->SetBounds(10, 10, 200, 20);
      boxes.push_back(box);
    }
    ok = new TButton(&form, &form, L"OK");
    ok->SetBounds(330, 260, 75, 25);
    form.Show();
    Application().ProcessMessages();
  }
  TForm form;
  TPageControl* pages = nullptr;
  std::vector<TCheckBox*> boxes;
  TButton* ok = nullptr;
};

struct PageKey {
  WORD key;
  bool shift;
  int expectedPage;  // from the first of three pages
};

class PageSwitchKeys : public KeyboardTest, public testing::WithParamInterface<PageKey> {};

TEST_P(PageSwitchKeys, CtrlKeysSwitchPagesFromAnyControl) {
  const PageKey p = GetParam();
  int changes = 0;
  pages->SetOnChange([&](TComponent*) { ++changes; });
  for (HWND start : {pages->TabStrip(), boxes[0]->Handle(), ok->Handle()}) {
    pages->SetActivePageIndex(0);
    changes = 0;
    ::SetFocus(start);
    {
      THeldKeys held = p.shift ? THeldKeys{VK_CONTROL, VK_SHIFT} : THeldKeys{VK_CONTROL};
      PressKey(p.key);
    }
    EXPECT_EQ(pages->ActivePageIndex(), p.expectedPage);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pages->Pages(p.expectedPage)->Visible());
    EXPECT_FALSE(pages->Pages(0)->Visible());
    // The focus never stays on a page that is no longer shown.
    EXPECT_TRUE(::IsWindowVisible(::GetFocus()));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PageSwitchKeys,
                         testing::Values(PageKey{VK_TAB, false, 1}, PageKey{VK_TAB, true, 2},
                                         PageKey{VK_NEXT, false, 1}, PageKey{VK_PRIOR, false, 2}));

TEST_F(KeyboardTest, CtrlTabGoesRoundAllPagesAndPlainTabSwitchesNone) {
  ::SetFocus(pages->TabStrip());
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    THeldKeys held{VK_CONTROL};
    PressKey(VK_TAB);
    seen.push_back(pages->ActivePageIndex());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  PressKey(VK_TAB);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
}

TEST_F(KeyboardTest, TabStopsAtThePageTabsThenTheActivePageThenTheButtons) {
  ::SetFocus(ok->Handle());
  std::vector<HWND> order;
  for (int i = 0; i < 3; ++i) {
    PressKey(VK_TAB);
    order.push_back(::GetFocus());
  }
  EXPECT_EQ(order, (std::vector<HWND>{pages->TabStrip(), boxes[0]->Handle(), ok->Handle()}));
  // On the second page its own box follows the tabs; the first page's box is skipped.
  pages->SetActivePageIndex(1);
  ::SetFocus(pages->TabStrip());
  PressKey(VK_TAB);
  EXPECT_EQ(::GetFocus(), boxes[1]->Handle());
  {
    THeldKeys held{VK_SHIFT};
    PressKey(VK_TAB);
  }
  EXPECT_EQ(::GetFocus(), pages->TabStrip());
  // The arrow keys on the focused tabs switch pages too.
  PressKey(VK_RIGHT);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
}

TEST_F(KeyboardTest, FocusAndMnemonicsAreShownFromTheStart) {
  const LRESULT hidden = ::SendMessageW(form.Handle(), WM_QUERYUISTATE, 0, 0);
  EXPECT_EQ(hidden & UISF_HIDEFOCUS, 0);
  EXPECT_EQ(hidden & UISF_HIDEACCEL, 0);
  const LRESULT onTabs = ::SendMessageW(pages->TabStrip(), WM_QUERYUISTATE, 0, 0);
  EXPECT_EQ(onTabs & UISF_HIDEFOCUS, 0);
}

struct ModalKey {
  WORD key;
  int expectedResult;
};

class ModalKeys : public testing::TestWithParam<ModalKey> {};

// Before the fix the modal form was not activated: the keys went to its disabled owner and the
// form never closed (the safety timer below ends it with -1 then).
TEST_P(ModalKeys, EnterAndEscapeReachTheModalFormNotItsOwner) {
  Application().Initialize();
  TForm owner;
  owner.SetClientSize(300, 200);
  owner.Show();
  TForm dialog;
  dialog.SetOwnerWindow(owner.Handle());
  dialog.SetClientSize(260, 120);
  auto* edit = new TEdit(&dialog, &dialog);
  edit->SetBounds(10, 10, 200, 22);
  auto* okButton = new TButton(&dialog, &dialog, L"OK");
  okButton->SetBounds(90, 80, 75, 25);
  okButton->SetModalResult(mrOk);
  okButton->SetDefault(true);
  auto* cancelButton = new TButton(&dialog, &dialog, L"Cancel");
  cancelButton->SetBounds(170, 80, 75, 25);
  cancelButton->SetModalResult(mrCancel);
  cancelButton->SetCancel(true);
  HWND focusSeen = nullptr;
  bool ownerEnabledDuring = true;
  TTimer press(&owner);
  press.SetInterval(100);
  press.SetOnTimer([&](TComponent*) {
    press.SetEnabled(false);
    focusSeen = ::GetFocus();
    ownerEnabledDuring = ::IsWindowEnabled(owner.Handle()) != FALSE;
    ::PostMessageW(focusSeen, WM_KEYDOWN, GetParam().key, 1);
  });
  TTimer safety(&owner);
  safety.SetInterval(3000);
  safety.SetOnTimer([&](TComponent*) { dialog.SetModalResult(-1); });
  press.SetEnabled(true);
  safety.SetEnabled(true);
  EXPECT_EQ(dialog.ShowModal(), GetParam().expectedResult);
  EXPECT_TRUE(focusSeen && ::IsChild(dialog.Handle(), focusSeen));
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
}

INSTANTIATE_TEST_SUITE_P(Keys, ModalKeys,
                         testing::Values(ModalKey{VK_RETURN, mrOk}, ModalKey{VK_ESCAPE, mrCancel}));

TEST_F(KeyboardTest, ShowingAnOpenFormAgainBringsItInFrontOfItsOwner) {
  TForm dialog;
  dialog.SetOwnerWindow(form.Handle());
  dialog.SetPosition(poOwnerFormCenter);
  dialog.SetClientSize(200, 100);
  dialog.Show();
  EXPECT_EQ(::GetWindow(dialog.Handle(), GW_OWNER), form.Handle());
  // The owner is clicked: the dialog must stay in front of it, and Show makes it the active one.
  ::SetActiveWindow(form.Handle());
  dialog.Show();
  Application().ProcessMessages();
  EXPECT_EQ(::GetActiveWindow(), dialog.Handle());
  RECT o{}, d{};
  ::GetWindowRect(form.Handle(), &o);
  ::GetWindowRect(dialog.Handle(), &d);
  EXPECT_NEAR((o.left + o.right) / 2, (d.left + d.right) / 2, 2);
  EXPECT_NEAR((o.top + o.bottom) / 2, (d.top + d.bottom) / 2, 2);
  // Above its owner in the z-order.
  bool dialogFirst = false;
  for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (w == dialog.Handle()) { dialogFirst = true; break; }
    if (w == form.Handle()) break;
  }
  EXPECT_TRUE(dialogFirst);
}

}  // namespace

namespace {

BOOL CALLBACK FindNameBox(HWND wnd, LPARAM found) {
  wchar_t cls[32] = {};
  ::GetClassNameW(wnd, cls, 32);
  if (_wcsicmp(cls, L"Edit") == 0 && ::IsWindowVisible(wnd)) {
    *reinterpret_cast<HWND*>(found) = wnd;
    return FALSE;
  }
  return TRUE;
}

// A folder path typed into the picker's name box and confirmed with Enter opens that folder;
// only a second confirmation chooses it.
TEST(FolderPicker, ATypedPathIsOpenedNotChosenUntilTheUserConfirms) {
  Application().Initialize();
  testsupport::TempDir tmp;
  const std::wstring folder = tmp / L"typed folder";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring title = L"Folder picker keyboard test";
  std::atomic<bool> openAfterEnter{false}, typed{false}, found{false}, stuck{false};
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 400 && !dialog; ++i, ::Sleep(25)) dialog = testsupport::FindOwnWindow(title);
    if (!dialog) dialog = ::GetForegroundWindow();  // whatever it is called here: cancelled below
    found = dialog != nullptr;
    ::Sleep(300);
    HWND nameBox = nullptr;
    ::EnumChildWindows(dialog, FindNameBox, reinterpret_cast<LPARAM>(&nameBox));
    if (nameBox) {
      ::SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
      typed = true;
      ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);  // Enter in the name box
      ::Sleep(800);
      openAfterEnter = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
      if (openAfterEnter) ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);  // confirmed again: chosen
      ::Sleep(800);
    }
    // Never left waiting for a person.
    if (::IsWindow(dialog) && ::IsWindowVisible(dialog)) {
      stuck = true;
      ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      ::Sleep(500);
      if (::IsWindow(dialog)) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    }
  });
  TFolderDialog picker;
  picker.SetTitle(title);
  const bool chosen = picker.Execute(nullptr);
  user.join();
  ASSERT_TRUE(found);
  ASSERT_TRUE(typed) << "the name box was found";
  EXPECT_FALSE(stuck) << "the second confirmation chose the folder";
  EXPECT_TRUE(openAfterEnter) << "Enter on a typed path did not close the dialog";
  EXPECT_TRUE(chosen);
  EXPECT_EQ(_wcsicmp(picker.Folder().c_str(), folder.c_str()), 0) << picker.Folder();
}

}  // namespace
