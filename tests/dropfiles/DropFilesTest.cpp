// The drop component with real WM_DROPFILES messages built from a DROPFILES block.
#include "dropfiles/DropFiles.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "toolkit/Forms.h"
#include "toolkit/ListView.h"

#include <gtest/gtest.h>

#include <shlobj.h>

using namespace testsupport;
using dropfiles::TDropFiles;

namespace {

// A global block as the shell hands it over: DROPFILES, then the wide paths, double-terminated.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths, POINT pt) {
  // Starts at 1 for the final extra terminator, and each path adds its length plus its own
  // terminator. Paths of 3 and 5 characters need 1 + 4 + 6 = 11 characters.
  size_t chars = 1;
  for (const auto& p : paths) chars += p.size() + 1;
  // GHND gives zero-filled memory, so every terminator is already in place and the copy below
  // writes only the characters.
  HGLOBAL h = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* df = static_cast<DROPFILES*>(::GlobalLock(h));
  // pFiles is the byte offset of the path list from the start of the block, here right after the
  // header.
  df->pFiles = sizeof(DROPFILES);
  df->pt = pt;
  df->fNC = FALSE;
  df->fWide = TRUE;
  // df + 1 points just past the header, matching the offset stored in pFiles.
  auto* out = reinterpret_cast<wchar_t*>(df + 1);
  for (const auto& p : paths) {
    p.copy(out, p.size());
    // Skips one extra slot, left zero by GHND, which serves as this path's terminator.
    out += p.size() + 1;
  }
  ::GlobalUnlock(h);
  // The handle is sent as the WPARAM of WM_DROPFILES; the last test checks that it is freed once
  // the message is handled.
  return h;
}

struct Event {
  std::wstring kind, path;
  POINT pt;
};

class DropTest : public testing::Test {
 protected:
  void SetUp() override {
    tk::Application().Initialize();
    list = new tk::TListView(&form, &form);
    list->SetBounds(0, 0, 200, 100);
    MakeFile(tmp / L"one.txt", "1");
    MakeFile(tmp / L"two.txt", "2");
    MakeDir(tmp / L"folder");
  }
  void Record(TDropFiles& drop) {
    drop.SetOnItemsDrop([this](tk::TComponent*, std::vector<std::wstring>& items, POINT pt) {
      for (const auto& i : items) events.push_back({L"items", i, pt});
      // Erasing from the list passed by reference is how a handler suppresses the later file or
      // directory event for that entry.
      if (removeSecond && items.size() > 1) items.erase(items.begin() + 1);
    });
    drop.SetOnFileDrop([this](tk::TComponent*, const std::wstring& p, POINT pt) { events.push_back({L"file", p, pt}); });
    drop.SetOnDirectoryDrop([this](tk::TComponent*, const std::wstring& p, POINT pt) { events.push_back({L"dir", p, pt}); });
  }
  // Pumps until the delivery thread has run, or a second has passed.
  void PumpUntil(size_t count) {
    // 200 rounds of a 5 ms sleep bound the wait at roughly one second.
    for (int i = 0; i < 200 && events.size() < count; ++i) {
      tk::Application().ProcessMessages();
      ::Sleep(5);
    }
    // A last pump picks up anything queued after the count was reached, so surplus events still
    // show up in the checks.
    tk::Application().ProcessMessages();
  }
  std::vector<std::wstring> Kinds() const {
    std::vector<std::wstring> k;
    // Keeps only the text after the last backslash. With no backslash, find_last_of gives npos,
    // and npos + 1 wraps to 0, which keeps the whole path.
    for (const auto& e : events) k.push_back(e.kind + L":" + e.path.substr(e.path.find_last_of(L'\\') + 1));
    return k;
  }
  tk::TForm form;
  tk::TListView* list;
  TempDir tmp;
  std::vector<Event> events;
  bool removeSecond = false;
};

TEST_F(DropTest, TwoFilesAndAFolderGiveTheListThenOneEventEach) {
  TDropFiles drop(&form);
  drop.SetDropControl(list);
  drop.SetActive(true);
  Record(drop);
  ::PostMessageW(list->Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({tmp / L"one.txt", tmp / L"two.txt", tmp / L"folder", tmp / L"gone.txt"}, {12, 34})), 0);
  // Seven events: the four list entries first, then file events for the two files and a directory
  // event for the folder. gone.txt does not exist, so it gets neither.
  PumpUntil(7);
  EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"items:one.txt", L"items:two.txt", L"items:folder", L"items:gone.txt",
                                                L"file:one.txt", L"file:two.txt", L"dir:folder"}));
  for (const auto& e : events) {
    EXPECT_EQ(e.pt.x, 12);
    EXPECT_EQ(e.pt.y, 34);
  }
  // The events carry the full path as dropped, not just the name that Kinds shows.
  EXPECT_EQ(events[4].path, tmp / L"one.txt");
}

TEST_F(DropTest, ItemsHandlerThatRemovesEntriesSuppressesTheirEvents) {
  TDropFiles drop(&form);
  drop.SetDropControl(list);
  drop.SetActive(true);
  Record(drop);
  removeSecond = true;
  ::PostMessageW(list->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({tmp / L"one.txt", tmp / L"two.txt"}, {1, 1})), 0);
  // Only file:one.txt follows the list, because the handler erased two.txt from the items.
  PumpUntil(3);
  EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"items:one.txt", L"items:two.txt", L"file:one.txt"}));
}

TEST_F(DropTest, FirstActivatedComponentOnAControlWins) {
  TDropFiles first(&form), second(&form);
  first.SetDropControl(list);
  second.SetDropControl(list);
  first.SetActive(true);
  // Both components are active on the same control, yet only the one activated first receives the
  // drop.
  second.SetActive(true);
  int secondCalls = 0;
  Record(first);
  second.SetOnFileDrop([&](tk::TComponent*, const std::wstring&, POINT) { ++secondCalls; });
  ::PostMessageW(list->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({tmp / L"one.txt"}, {0, 0})), 0);
  PumpUntil(2);
  EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"items:one.txt", L"file:one.txt"}));
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(DropTest, HookFollowsTheActiveComponents) {
  EXPECT_FALSE(TDropFiles::HookInstalled());
  TDropFiles a(&form), b(&form);
  a.SetDropControl(list);
  b.SetDropControl(&form);
  a.SetActive(true);
  // The repeated activation must not count twice: once both a and b are switched off below, the
  // hook must be gone.
  a.SetActive(true);
  b.SetActive(true);
  EXPECT_TRUE(TDropFiles::HookInstalled());
  EXPECT_TRUE(::GetWindowLongW(list->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  a.SetActive(false);
  // The hook stays installed while any component is still active.
  EXPECT_TRUE(TDropFiles::HookInstalled());
  b.SetActive(false);
  EXPECT_FALSE(TDropFiles::HookInstalled());
  // Deactivation also clears WS_EX_ACCEPTFILES from the control.
  EXPECT_FALSE(::GetWindowLongW(list->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  a.SetActive(true);
  EXPECT_TRUE(TDropFiles::HookInstalled());
  a.SetActive(false);
}

TEST_F(DropTest, OwnerBecomesTheControlWhenNoneIsSet) {
  TDropFiles drop(&form);
  drop.SetActive(true);
  // With no control set, activation falls back to the owner form.
  EXPECT_EQ(drop.DropControl(), &form);
  drop.SetActive(false);
  // Without an owner there is no form to fall back on, so no control is set.
  TDropFiles orphan;
  orphan.SetActive(true);
  EXPECT_TRUE(orphan.Active());
  EXPECT_FALSE(TDropFiles::HookInstalled()) << "active without a control receives nothing";
}

TEST_F(DropTest, MessageLookedAtTwiceIsHandledOnce) {
  TDropFiles drop(&form);
  drop.SetDropControl(list);
  drop.SetActive(true);
  Record(drop);
  HGLOBAL block = MakeDrop({tmp / L"one.txt"}, {5, 6});
  ::PostMessageW(list->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  MSG msg;
  // The message is peeked three times but dispatched only once; the events below must still show a
  // single delivery.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE));
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE));
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  ::DispatchMessageW(&msg);
  // Waits for up to ten events, more than the two expected, so that a second delivery would be
  // caught.
  PumpUntil(10);
  EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"items:one.txt", L"file:one.txt"}));
  // GlobalSize returns 0 for a handle that has been freed.
  EXPECT_EQ(::GlobalSize(block), 0u) << "the drop handle was released";
}

}  // namespace
