// TForm: top-level window behaviour and the modal loop.
#include "toolkit/Forms.h"

#include "toolkit/Application.h"
#include "toolkit/StdCtrls.h"

#include <vector>

namespace tk {

namespace {

// Walks up the ownership chain to the first TForm and returns its window. Example: a form owned by
// a component that is owned by the main form gets the main form's window as its owner. Returns
// nullptr when the chain holds no form.
HWND OwnerWindowOf(TComponent* owner) {
  for (TComponent* c = owner; c; c = c->Owner())
    if (auto* form = dynamic_cast<TForm*>(c)) return form->Handle();
  return nullptr;
}

}  // namespace

TForm::TForm(TComponent* AOwner, const TCreateParams& params) : TWinControl(AOwner, nullptr) {
  const wchar_t* cls = nullptr;
  if (!params.WinClassName.empty()) {
    WNDCLASSEXW wc{sizeof(wc)};
    // The class is registered only if no class of that name exists yet in this module, so a second
    // form with the same class name reuses the first registration.
    if (!::GetClassInfoExW(::GetModuleHandleW(nullptr), params.WinClassName.c_str(), &wc)) {
      wc = WNDCLASSEXW{sizeof(wc)};
      wc.lpfnWndProc = ::DefWindowProcW;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      // Icon resource 1 of the executable.
      wc.hIcon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = params.WinClassName.c_str();
      ::RegisterClassExW(&wc);
    }
    cls = params.WinClassName.c_str();
  }
  // Starts with WS_OVERLAPPEDWINDOW; ApplyStyles replaces the style when the border style or
  // border icons change.
  CreateHandle(cls, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  if (HWND owner = OwnerWindowOf(AOwner)) SetOwnerWindow(owner);
  // The qualified call hides the window through the base class only, skipping TForm::SetVisible
  // and its placement.
  TWinControl::SetVisible(false);
}

TForm::~TForm() {
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

bool TForm::FromHandleIsForm(HWND wnd) { return dynamic_cast<TForm*>(FromHandle(wnd)) != nullptr; }

void TForm::SetClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  ::AdjustWindowRectEx(&r, ::GetWindowLongW(Handle(), GWL_STYLE), FALSE,
                       ::GetWindowLongW(Handle(), GWL_EXSTYLE));
  // AdjustWindowRectEx grows the rectangle from {0, 0, w, h} by the frame of the current styles,
  // so left and top turn negative. The width and height are taken from the difference while the
  // form keeps its position.
  SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
}

void TForm::SetDesignClientSize(int width, int height) { SetClientSize(Scale(width), Scale(height)); }

void TForm::SetBorderStyle(TBorderStyle value) {
  FBorderStyle = value;
  ApplyStyles();
}

void TForm::SetBorderIcons(unsigned value) {
  FBorderIcons = value;
  ApplyStyles();
}

void TForm::ApplyStyles() {
  const int cw = ClientWidth(), ch = ClientHeight();
  // Only WS_VISIBLE is carried over from the current style; everything else is rebuilt.
  DWORD style = WS_CLIPCHILDREN | (::GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE);
  DWORD ex = WS_EX_CONTROLPARENT;
  switch (FBorderStyle) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle: style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog: style |= WS_CAPTION | WS_DLGFRAME; ex |= WS_EX_DLGMODALFRAME; break;
    case bsToolWindow: style |= WS_CAPTION; ex |= WS_EX_TOOLWINDOW; break;
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; ex |= WS_EX_TOOLWINDOW; break;
  }
  // bsNone never gets a system menu, and only bsSingle and bsSizeable get minimize and maximize
  // boxes.
  if (FBorderStyle != bsNone && (FBorderIcons & biSystemMenu)) {
    style |= WS_SYSMENU;
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
      if (FBorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
      if (FBorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
    }
  }
  // The extended style is replaced whole, so topmost must be added back here.
  if (FStayOnTop) ex |= WS_EX_TOPMOST;
  ::SetWindowLongW(Handle(), GWL_STYLE, style);
  ::SetWindowLongW(Handle(), GWL_EXSTYLE, ex);
  ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetClientSize(cw, ch);
}

void TForm::SetStayOnTop(bool value) {
  FStayOnTop = value;
  ::SetWindowPos(Handle(), value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::PlaceOnShow() {
  RECT area{};
  HWND owner = ::GetWindow(Handle(), GW_OWNER);
  // An owner that is hidden or missing falls back to the work area. poDesigned leaves the position
  // alone.
  if (FPosition == poOwnerFormCenter && owner && ::IsWindowVisible(owner))
    ::GetWindowRect(owner, &area);
  else if (FPosition != poDesigned)
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  else
    return;
  // Centres the form in the chosen area. Example: a work area from 0 to 1920 and a width of 800
  // give a left edge of 560.
  SetBounds(area.left + (area.right - area.left - Width()) / 2,
            area.top + (area.bottom - area.top - Height()) / 2, Width(), Height());
}

void TForm::SetOwnerWindow(HWND owner) {
  ::SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

void TForm::Show() {
  const bool wasShown = ::IsWindowVisible(Handle()) != FALSE;
  SetVisible(true);
  // Opened again while already open (perhaps behind its owner): it comes to the front.
  if (wasShown) ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (::IsIconic(Handle())) ::ShowWindow(Handle(), SW_RESTORE);
  ::SetForegroundWindow(Handle());
  ::SetActiveWindow(Handle());
}

void TForm::FocusFirstControl() {
  HWND focus = ::GetFocus();
  if (focus && ::IsChild(Handle(), focus) && ::IsWindowVisible(focus)) return;
  if (FDefaultButton && FDefaultButton->Enabled() && FDefaultButton->Visible() &&
      ::IsWindowVisible(FDefaultButton->Handle())) {
    ::SetFocus(FDefaultButton->Handle());
    return;
  }
  if (HWND first = ::GetNextDlgTabItem(Handle(), nullptr, FALSE)) ::SetFocus(first);
}

void TForm::SetVisible(bool value) {
  // Returns early only when both the flag and the real window state already match the wanted
  // value.
  if (value == Visible() && value == (::IsWindowVisible(Handle()) != FALSE)) return;
  // The form is placed before it is shown, so it appears in its final position.
  if (value) PlaceOnShow();
  TWinControl::SetVisible(value);
  if (value) {
    ::ShowWindow(Handle(), SW_SHOW);
    // Topmost is set again after showing.
    if (FStayOnTop) SetStayOnTop(true);
    // Keyboard cues always on: the focus and the mnemonics are shown from the start.
    ::SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  }
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (FOnCloseQuery) FOnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (FModal) {
    // While modal, closing only sets mrCancel; the loop in ShowModal then ends and hides the form.
    if (CloseQuery()) FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // Default action: caFree for the main form, caHide for others. The OnClose handler may change
  // it, and for any form but the main one, caFree only hides.
  TCloseAction action = Application().MainForm() == this ? caFree : caHide;
  if (FOnClose) FOnClose(this, action);
  if (action == caNone) return;
  if (action == caMinimize) {
    ::ShowWindow(Handle(), SW_MINIMIZE);
  } else if (Application().MainForm() == this && action == caFree) {
    Hide();
    Application().Terminate();
  } else {
    Hide();
  }
}

int TForm::ShowModal() {
  HWND owner = ::GetWindow(Handle(), GW_OWNER);
  // The owner is re-enabled only if this call disabled it, so a nested modal does not enable an
  // owner that an outer modal keeps disabled.
  const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  FModal = true;
  FModalResult = mrNone;
  Show();
  // Enter and Escape must reach this form, not the disabled owner.
  FocusFirstControl();
  TApplication& app = Application();
  while (FModalResult == mrNone && !app.Terminated()) {
    MSG probe{};
    // PM_NOREMOVE only checks the queue; WaitMessage blocks until new input arrives, so the loop
    // does not spin while the queue is empty.
    if (!::PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE)) ::WaitMessage();
    app.ProcessMessages();
    // A modal form hidden by other means counts as cancelled.
    if (!::IsWindowVisible(Handle()) && FModalResult == mrNone) FModalResult = mrCancel;
  }
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  Hide();
  FModal = false;
  // Activates the owner again once it is enabled.
  if (owner) ::SetActiveWindow(owner);
  return FModalResult;
}

void TForm::DoCreate() {
  if (FOnCreate) FOnCreate(this);
}

bool TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CLOSE:
      // WM_CLOSE goes through Close and is not passed on, so the default handler never destroys
      // the window.
      Close();
      result = 0;
      return true;
    case WM_SHOWWINDOW:
      if (wParam) {
        if (FOnShow) FOnShow(this);
      } else if (FOnHide) {
        FOnHide(this);
      }
      // Returns false so the base class still sees the message.
      return false;
    case DM_GETDEFID:
      if (FDefaultButton && FDefaultButton->Enabled()) {
        // Tells IsDialogMessage which id Enter should send; DC_HASDEFID in the high word marks the
        // id as valid.
        result = MAKELRESULT(FDefaultButton->ControlId(), DC_HASDEFID);
        return true;
      }
      return false;
    case WM_COMMAND:
      // From IsDialogMessage: Enter gives the default button's id, Escape gives IDCANCEL.
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
        // The message is consumed even when there is no usable cancel button.
        if (FCancelButton && FCancelButton->Enabled() && FCancelButton->Visible()) FCancelButton->Press();
        result = 0;
        return true;
      }
      // An lParam of 0 separates the Enter command from a real button's notification, which
      // carries that button's window.
      if (LOWORD(wParam) == IDOK && lParam == 0) {
        if (FDefaultButton && FDefaultButton->Enabled()) FDefaultButton->Press();
        result = 0;
        return true;
      }
      break;
    case WM_SIZE:
      // Keeps the cached bounds in step when the user resizes or moves the window.
      UpdateBoundsFromWindow();
      break;
    case WM_MOVE:
      UpdateBoundsFromWindow();
      break;
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

}  // namespace tk
