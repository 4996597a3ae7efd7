// TWinControl: window creation, subclassing, layout, and the hand-back of notifications.
#include "toolkit/WinControl.h"

#include "toolkit/Application.h"
#include "fsutil/Handles.h"
#include "toolkit/Menus.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace tk {

namespace {

// kPropName is the window property holding each window's TWinControl, read by FromHandle;
// kContainerClass is the class CreateHandle uses when given none.
constexpr wchar_t kPropName[] = L"Tamberlock.Control";
constexpr wchar_t kContainerClass[] = L"TamberlockContainer";

// DefWindowProcW is enough as the class procedure because all behaviour is added through the
// subclass; COLOR_BTNFACE + 1 is the platform's way of naming a system colour as a class brush.
ATOM RegisterContainerClass() {
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kContainerClass;
  return ::RegisterClassExW(&wc);
}

// Ids start at 1001 and rise by one per control; they become child window ids in CreateHandle.
int NextControlId() {
  static int id = 1000;
  return ++id;
}

}  // namespace

// Measured once from the screen DC and cached for the process; a non-positive reading falls back
// to 96.
int ScreenDpi() {
  static const int dpi = [] {
    HDC dc = ::GetDC(nullptr);
    int v = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    return v > 0 ? v : 96;
  }();
  return dpi;
}

// Converts 96-DPI design pixels, e.g. 100 at 120 DPI gives MulDiv(100, 120, 96) = 125.
int Scale(int designPixels) { return ::MulDiv(designPixels, ScreenDpi(), 96); }

// One message font, created once and shared by every control that gets no font of its own.
HFONT DefaultFont() {
  static UniqueGdiObject font = [] {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
    return UniqueGdiObject(::CreateFontIndirectW(&ncm.lfMessageFont));
  }();
  return static_cast<HFONT>(font.Get());
}

// Joins the parent's child list before any window exists, so the parent's Realign sees it once it
// has a handle.
TWinControl::TWinControl(TComponent* AOwner, TWinControl* AParent)
    : TComponent(AOwner), FParent(AParent), FId(NextControlId()) {
  if (FParent) FParent->AddChild(this);
}

TWinControl::~TWinControl() {
  // Children go first, whoever owns them.
  while (!FChildren.empty()) {
    // A child is only detached: subclass and property removed and FHandle cleared, without
    // DestroyWindow; its window goes down with this one, and its own later destructor then finds
    // no parent and no handle to touch.
    TWinControl* child = FChildren.back();
    FChildren.pop_back();
    child->FParent = nullptr;
    if (child->FHandle) {
      ::RemoveWindowSubclass(child->FHandle, SubclassProc, 0);
      ::RemovePropW(child->FHandle, kPropName);
      child->FHandle = nullptr;
    }
  }
  if (FHandle) {
    ::RemoveWindowSubclass(FHandle, SubclassProc, 0);
    ::RemovePropW(FHandle, kPropName);
    ::DestroyWindow(FHandle);
  }
  // Leaves the parent's list so a later Realign or destructor of the parent never reaches this
  // object.
  if (FParent) FParent->RemoveChild(this);
}

void TWinControl::RemoveChild(TWinControl* child) {
  FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), child), FChildren.end());
}

// Windows not made by CreateHandle carry no property and give nullptr.
TWinControl* TWinControl::FromHandle(HWND wnd) {
  return wnd ? static_cast<TWinControl*>(::GetPropW(wnd, kPropName)) : nullptr;
}

HWND TWinControl::ParentHandleForCreate() const { return FParent ? FParent->FHandle : nullptr; }

// The container class is registered on the first call only; WS_CHILD, WS_VISIBLE and the id FId
// apply only when a parent window exists, so a top-level window starts hidden; failure throws
// before any property or subclass is set.
void TWinControl::CreateHandle(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                               const std::wstring& text) {
  static const ATOM containerAtom = RegisterContainerClass();
  (void)containerAtom;
  HWND parent = ParentHandleForCreate();
  if (parent) style |= WS_CHILD;
  if (FVisible && parent) style |= WS_VISIBLE;
  FHandle = ::CreateWindowExW(exStyle, windowClass ? windowClass : kContainerClass, text.c_str(),
                              style, FLeft, FTop, FWidth, FHeight, parent,
                              parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(FId)) : nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  if (!FHandle) throw std::runtime_error("cannot create window");
  ::SetPropW(FHandle, kPropName, this);
  ::SetWindowSubclass(FHandle, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  ::SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR refData) {
  // Every message goes to the virtual WndProc inside Application().Guard; unhandled ones continue
  // to DefSubclassProc.
  auto* self = reinterpret_cast<TWinControl*>(refData);
  LRESULT result = 0;
  bool handled = false;
  Application().Guard([&] { handled = self->WndProc(msg, wParam, lParam, result); });
  // WM_NCDESTROY is a window's last message: the link is removed and FHandle cleared, but only if
  // it still names this window, so the object can outlive its window without a stale handle.
  if (msg == WM_NCDESTROY) {
    ::RemoveWindowSubclass(wnd, SubclassProc, 0);
    ::RemovePropW(wnd, kPropName);
    if (self->FHandle == wnd) self->FHandle = nullptr;
  }
  return handled ? result : ::DefSubclassProc(wnd, msg, wParam, lParam);
}

// Also acts as the parent side of child notifications: WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and
// colour messages are handed to the sending child's CN methods found through FromHandle.
bool TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      // No control handle with high word 0 (menu) or 1 (accelerator) marks a menu command; an
      // unknown id returns false so default processing still runs.
      if (lParam == 0 && HIWORD(wParam) <= 1) {
        if (TMenuItem* item = TMenuItem::FromCommand(LOWORD(wParam))) {
          item->Click();
          result = 0;
          return true;
        }
        return false;
      }
      if (lParam) {
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
          child->CNCommand(HIWORD(wParam));
          result = 0;
          return true;
        }
      }
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (TWinControl* child = FromHandle(header->hwndFrom); child && child != this)
        return child->CNNotify(header, result);
      return false;
    }
    // Children are laid out again, but false lets default processing of WM_SIZE continue too.
    case WM_SIZE:
      Realign();
      return false;
    case WM_CONTEXTMENU:
      // wParam must be this control's own window, so a right-click bubbling up from a child does
      // not open this control's menu.
      if (FPopupMenu && reinterpret_cast<HWND>(wParam) == FHandle) {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // Keyboard requests arrive as (-1, -1); the menu then opens at the control's client origin
        // in screen coordinates.
        if (x == -1 && y == -1) {  // from the keyboard: below the control's corner
          POINT pt{0, 0};
          ::ClientToScreen(FHandle, &pt);
          x = pt.x;
          y = pt.y;
        }
        FPopupMenu->Popup(x, y, FHandle);
        result = 0;
        return true;
      }
      return false;
    case WM_SETFOCUS:
      // OnEnter runs and the message still goes on, so normal focus handling is kept.
      if (FOnEnter) FOnEnter(this);
      return false;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (TWinControl* child = FromHandle(item->hwndItem); child && child != this && child->CNDrawItem(item)) {
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
        if (HBRUSH brush = child->CNCtlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    case WM_KEYDOWN:
      // A handler that sets key to 0 consumes the keystroke and default processing never sees it;
      // any other value lets it through.
      if (FOnKeyDown) {
        WORD key = static_cast<WORD>(wParam);
        FOnKeyDown(this, key);
        if (key == 0) {
          result = 0;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

void TWinControl::Click() {
  if (FOnClick) FOnClick(this);
}

// Bounds are always stored, but the window moves only on a change; anchor gaps are recorded except
// during the parent's Realign, so layout passes do not overwrite gaps measured from the caller's
// placement.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  const bool moved = left != FLeft || top != FTop || width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle && moved) ::MoveWindow(FHandle, left, top, width, height, TRUE);
  if (!FParent || !FParent->FInRealign) RecordAnchorDistances();
}

void TWinControl::SetDesignBounds(int left, int top, int width, int height) {
  SetBounds(Scale(left), Scale(top), Scale(width), Scale(height));
}

// GetWindowRect gives screen coordinates; a child window's rect is mapped into its parent's client
// area, a top-level one keeps screen coordinates.
void TWinControl::UpdateBoundsFromWindow() {
  RECT r{};
  ::GetWindowRect(FHandle, &r);
  if (HWND parent = ::GetParent(FHandle); parent && (::GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD))
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
}

// The client rect always starts at (0, 0), so right and bottom are the width and height.
int TWinControl::ClientWidth() const {
  RECT r{};
  ::GetClientRect(FHandle, &r);
  return r.right;
}

int TWinControl::ClientHeight() const {
  RECT r{};
  ::GetClientRect(FHandle, &r);
  return r.bottom;
}

void TWinControl::SetVisible(bool value) {
  // Showing what is shown (or hiding what is hidden) would still move and repaint the siblings.
  const bool shown = FHandle && (::GetWindowLongW(FHandle, GWL_STYLE) & WS_VISIBLE);
  if (value == FVisible && FHandle && shown == value) return;
  // SW_SHOWNA shows without activating; only aligned children make the parent realign, because
  // anchored or free ones take no space from their siblings.
  FVisible = value;
  if (FHandle) ::ShowWindow(FHandle, value ? SW_SHOWNA : SW_HIDE);
  if (FParent && FAlign != alNone) FParent->Realign();
}

// The buffer has room for the terminating null and is trimmed to the reported length.
std::wstring TWinControl::Caption() const {
  int n = ::GetWindowTextLengthW(FHandle);
  std::wstring text(n + 1, L'\0');
  ::GetWindowTextW(FHandle, text.data(), n + 1);
  text.resize(n);
  return text;
}

void TWinControl::SetCaption(const std::wstring& value) {
  // The same text again would only repaint the control.
  if (FHandle && TWinControl::Caption() == value) return;
  ::SetWindowTextW(FHandle, value.c_str());
}

HFONT TWinControl::Font() const {
  HFONT f = reinterpret_cast<HFONT>(::SendMessageW(FHandle, WM_GETFONT, 0, 0));
  // Controls that were never given a font return nullptr and get the shared default.
  return f ? f : DefaultFont();
}

void TWinControl::SetAlign(TAlign value) {
  FAlign = value;
  if (FParent) FParent->Realign();
}

void TWinControl::SetAnchors(unsigned value) {
  // Gaps are taken from the current bounds when anchors are set, so set bounds first.
  FAnchors = value;
  RecordAnchorDistances();
}

void TWinControl::RecordAnchorDistances() {
  // Gaps need the parent's client size; with a parent 400 wide and a control at left 300 and width
  // 80, the right gap is 20; a control past the edge gets a negative gap.
  if (!FParent || !FParent->FHandle) return;
  FAnchorRightGap = FParent->ClientWidth() - (FLeft + FWidth);
  FAnchorBottomGap = FParent->ClientHeight() - (FTop + FHeight);
}

// FInRealign blocks re-entry through children's resizes and keeps SetBounds from re-recording
// anchor gaps during the pass.
void TWinControl::Realign() {
  if (!FHandle || FInRealign) return;
  FInRealign = true;
  RECT area{};
  ::GetClientRect(FHandle, &area);
  const int cw = area.right, ch = area.bottom;
  // Docked children claim edges in child-list order, each shrinking area; e.g. 600 x 400 with a
  // 30-high alTop then a 120-wide alLeft leaves area left 120, top 30; hidden children take no
  // space.
  for (TWinControl* c : FChildren) {
    if (!c->FVisible) continue;
    switch (c->FAlign) {
      case alTop:
        c->SetBounds(area.left, area.top, area.right - area.left, c->FHeight);
        area.top += c->FHeight;
        break;
      case alBottom:
        c->SetBounds(area.left, area.bottom - c->FHeight, area.right - area.left, c->FHeight);
        area.bottom -= c->FHeight;
        break;
      case alLeft:
        c->SetBounds(area.left, area.top, c->FWidth, area.bottom - area.top);
        area.left += c->FWidth;
        break;
      case alRight:
        c->SetBounds(area.right - c->FWidth, area.top, c->FWidth, area.bottom - area.top);
        area.right -= c->FWidth;
        break;
      default:
        break;
    }
  }
  // alClient fills what docking left, clamped at zero; alNone children anchored right or bottom
  // keep their recorded gaps to those edges.
  for (TWinControl* c : FChildren) {
    if (c->FAlign == alClient && c->FVisible) {
      c->SetBounds(area.left, area.top, std::max(0L, area.right - area.left),
                   std::max(0L, area.bottom - area.top));
    } else if (c->FAlign == alNone && (c->FAnchors & (akRight | akBottom))) {
      // Anchored left and right it stretches; right only it moves, e.g. cw 500, gap 20, width 80
      // gives left 400; bottom and top work the same way.
      int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
      if (c->FAnchors & akRight) {
        if (c->FAnchors & akLeft) w = std::max(0, cw - c->FAnchorRightGap - l);
        else l = cw - c->FAnchorRightGap - w;
      }
      if (c->FAnchors & akBottom) {
        if (c->FAnchors & akTop) h = std::max(0, ch - c->FAnchorBottomGap - t);
        else t = ch - c->FAnchorBottomGap - h;
      }
      c->SetBounds(l, t, w, h);
    }
  }
  FInRealign = false;
}

}  // namespace tk
