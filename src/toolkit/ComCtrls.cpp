// Progress bar, page control and status bar over the common controls.
#include "toolkit/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

namespace tk {

// --- TProgressBar -------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner, TWinControl* AParent, DWORD extraStyle)
    : TWinControl(AOwner, AParent) {
  // Creates the progress window, then sends the default range of 0 to 100 held in FMin and FMax,
  // so the control and the cached fields agree from the start. FPosition and FSentPosition both
  // begin at 0.
  CreateHandle(PROGRESS_CLASSW, extraStyle, 0);
  ::SendMessageW(Handle(), PBM_SETRANGE32, FMin, FMax);
}

void TProgressBar::SetMin(int value) {
  if (value == FMin) return;
  FMin = value;
  ::SendMessageW(Handle(), PBM_SETRANGE32, FMin, FMax);
  // A new range makes the control clamp its own position, so it is read back into both cached
  // fields and SyncPosition has nothing left to resend. Example: the position is 80 and SetMax(50)
  // is called; the control reports 50, and both fields become 50.
  FPosition = FSentPosition = static_cast<int>(::SendMessageW(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::SetMax(int value) {
  if (value == FMax) return;
  FMax = value;
  ::SendMessageW(Handle(), PBM_SETRANGE32, FMin, FMax);
  // The read-back is needed for the same reason as in SetMin: narrowing the range can move the
  // control's position.
  FPosition = FSentPosition = static_cast<int>(::SendMessageW(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::SetPosition(int value) {
  // Clamps into the cached range. Example: with 0 and 100, a value of 150 becomes 100 and -5
  // becomes 0.
  value = value < FMin ? FMin : value > FMax ? FMax : value;
  if (value == FPosition) return;
  FPosition = value;
  // A bar that is not on screen takes the position when it is next painted.
  if (::IsWindowVisible(Handle())) SyncPosition();
}

// FSentPosition is the last value sent to the control, so repeated calls, such as one on every
// paint, send PBM_SETPOS only when the wanted position has changed.
void TProgressBar::SyncPosition() {
  if (FSentPosition == FPosition) return;
  FSentPosition = FPosition;
  ::SendMessageW(Handle(), PBM_SETPOS, FPosition, 0);
}

bool TProgressBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Delivers a position that was set while the bar was hidden. This runs before the base class
  // handles the paint.
  if (msg == WM_PAINT) SyncPosition();
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

// --- TTabSheet, TPageControl --------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner, TPageControl* APageControl, const std::wstring& caption)
    : TWinControl(AOwner, APageControl), FPageControl(APageControl) {
  CreateHandle(nullptr, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, caption);
  // AddPage reads Caption() for the tab text, so the window must already exist with its caption
  // before this call.
  APageControl->AddPage(this);
}

int TTabSheet::PageIndex() const {
  const auto& pages = FPageControl->FPages;
  // Yields PageCount() if this sheet is not in the list, because find then returns end().
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

TPageControl::TPageControl(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  CreateHandle(nullptr, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
  // The strip is created at zero size as a child of this control's window; LayoutPages gives it
  // its real bounds.
  FTabStrip = ::CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS |
                                TCS_FOCUSONBUTTONDOWN, 0, 0, 0, 0, Handle(), nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(FTabStrip, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
}

void TPageControl::AddPage(TTabSheet* page) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // Copied into a local string because pszText needs a writable buffer, which the caption getter
  // does not give.
  std::wstring text = page->Caption();
  item.pszText = text.data();
  ::SendMessageW(FTabStrip, TCM_INSERTITEMW, FPages.size(), reinterpret_cast<LPARAM>(&item));
  FPages.push_back(page);
  LayoutPages();
  // Hides the new page unless it is the selected one, and fires no events while pages are being
  // added.
  ShowActive(false);
}

TTabSheet* TPageControl::ActivePage() const {
  int i = ActivePageIndex();
  // TCM_GETCURSEL gives -1 when no tab is selected; the bounds check turns that, or any index out
  // of range, into nullptr.
  return i >= 0 && i < PageCount() ? FPages[i] : nullptr;
}

int TPageControl::ActivePageIndex() const {
  return static_cast<int>(::SendMessageW(FTabStrip, TCM_GETCURSEL, 0, 0));
}

void TPageControl::SetActivePage(TTabSheet* page) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it != FPages.end()) SetActivePageIndex(static_cast<int>(it - FPages.begin()));
}

void TPageControl::SetActivePageIndex(int index) {
  if (index == ActivePageIndex()) return;
  ::SendMessageW(FTabStrip, TCM_SETCURSEL, index, 0);
  // TCM_SETCURSEL does not send TCN_SELCHANGE, so the page is shown and the events are fired here.
  ShowActive(true);
}

void TPageControl::SelectNextPage(bool forward) {
  const int n = PageCount();
  // With hidden tabs, keyboard switching is turned off; pages then change only through code.
  if (n < 2 || !FTabsVisible) return;
  TTabSheet* left = ActivePage();
  // Checked before switching, because the page that is left is about to be hidden and its focused
  // child would lose the focus.
  const bool focusOnLeftPage = left && ::IsChild(left->Handle(), ::GetFocus());
  const int i = ActivePageIndex();
  // Adding n-1 steps back one page without going negative. Example: with n = 3 and i = 0, going
  // backward gives (0 + 2) % 3 = 2. With no selection (i = -1), going forward gives 1.
  SetActivePageIndex(((i < 0 ? 0 : i) + (forward ? 1 : n - 1)) % n);
  if (focusOnLeftPage) ::SetFocus(FTabStrip);
}

TPageControl* TPageControl::ForKeyboard(HWND form) {
  // First pass: from the focused window up through its parents to the form, the nearest visible
  // page control wins.
  for (HWND w = ::GetFocus(); w && w != form; w = ::GetParent(w))
    if (auto* pc = dynamic_cast<TPageControl*>(FromHandle(w)); pc && ::IsWindowVisible(pc->Handle())) return pc;
  // Second pass: breadth-first over the form's control tree, so a shallower page control is found
  // before a deeper one. Null entries, where a window has no wrapper, are skipped.
  std::vector<TWinControl*> pending{FromHandle(form)};
  while (!pending.empty()) {
    TWinControl* c = pending.front();
    pending.erase(pending.begin());
    if (!c) continue;
    if (auto* pc = dynamic_cast<TPageControl*>(c); pc && ::IsWindowVisible(pc->Handle())) return pc;
    pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
  }
  return nullptr;
}

void TPageControl::SetTabsVisible(bool value) {
  FTabsVisible = value;
  ::ShowWindow(FTabStrip, value ? SW_SHOWNA : SW_HIDE);
  LayoutPages();
}

void TPageControl::ShowActive(bool fireEvents) {
  TTabSheet* active = ActivePage();
  for (TTabSheet* p : FPages)
    if (p != active) p->SetVisible(false);
  if (active) {
    active->SetVisible(true);
    // Right after the strip, so Tab goes from the tabs into the page.
    ::SetWindowPos(active->Handle(), FTabStrip, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (fireEvents) active->DoShow();
  }
  // OnChange fires after the new page's OnShow.
  if (fireEvents && FOnChange) FOnChange(this);
}

void TPageControl::LayoutPages() {
  RECT r{};
  ::GetClientRect(Handle(), &r);
  if (FTabsVisible) {
    // The strip shows only its row of tabs; the pages sit below it, not over it.
    RECT display = r;
    ::SendMessageW(FTabStrip, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    const int stripHeight = std::max<int>(0, display.top - r.top);
    ::MoveWindow(FTabStrip, r.left, r.top, r.right - r.left, stripHeight, TRUE);
    r.top += stripHeight;
  }
  // Every page gets the same bounds, hidden ones as well, so switching pages needs no new layout.
  for (TTabSheet* p : FPages) p->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool TPageControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_SIZE) {
    LayoutPages();
  } else if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->hwndFrom == FTabStrip) {
    // Every notification from the strip is consumed with result 0, but only TCN_SELCHANGE acts.
    if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) ShowActive(true);
    result = 0;
    return true;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

// --- TStatusBar ---------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  // CCS_NOPARENTALIGN and CCS_NORESIZE stop the status window from placing and sizing itself, so
  // SetAlign and SetHeight decide where it goes.
  CreateHandle(STATUSCLASSNAMEW, CCS_NOPARENTALIGN | CCS_NORESIZE, 0);
  SetAlign(alBottom);
  // 22 design units, scaled.
  SetHeight(Scale(22));
}

void TStatusBar::SetSimpleText(const std::wstring& value) {
  FSimpleText = value;
  ::SendMessageW(Handle(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

bool TStatusBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

}  // namespace tk
