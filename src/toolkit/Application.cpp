// TApplication: message loop with peek-then-remove, error report, cursor.
#include "toolkit/Application.h"

#include "toolkit/ComCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/Thread.h"

#include <commctrl.h>
#include <objbase.h>

namespace tk {

namespace {

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp switch the pages of the active form, as
// in every Windows dialog with tabs. True when the key was used.
bool SwitchPageByKey(HWND form, const MSG& msg) {
  // The high bit of GetKeyState is set while a key is down; only key-down messages with Ctrl held
  // are candidates.
  if (msg.message != WM_KEYDOWN || !(::GetKeyState(VK_CONTROL) & 0x8000)) return false;
  bool forward;
  // Shift reverses Tab's direction; PgDn always goes forward and PgUp back.
  if (msg.wParam == VK_TAB) forward = !(::GetKeyState(VK_SHIFT) & 0x8000);
  else if (msg.wParam == VK_NEXT) forward = true;
  else if (msg.wParam == VK_PRIOR) forward = false;
  else return false;
  TPageControl* pages = TPageControl::ForKeyboard(form);
  // With fewer than two pages there is nothing to switch, so the key is left to the normal dialog
  // handling.
  if (!pages || pages->PageCount() < 2) return false;
  // The page change is guarded so that an exception from it is reported rather than escaping the
  // message loop.
  Application().Guard([&] { pages->SelectNextPage(forward); });
  return true;
}

}  // namespace

TApplication& Application() {
  // As a function-local static it is built on first call and destroyed at exit, when the
  // destructor runs CoUninitialize if Initialize succeeded.
  static TApplication app;
  return app;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // The first call measures the length; the second fills a buffer of exactly that length.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}


TApplication::TApplication() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0; "C:\Apps\demo.exe" gives
  // "demo", and a name without a dot is kept whole.
  name = name.substr(name.find_last_of(L"\\/") + 1);
  FTitle = name.substr(0, name.rfind(L'.'));
}

TApplication::~TApplication() {
  if (FComInitialized) ::CoUninitialize();
}

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES |
                                             ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                             ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&icc);
  // Only a successful CoInitializeEx is recorded, so the destructor pairs exactly one
  // CoUninitialize with it.
  if (!FComInitialized)
    FComInitialized = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  TThread::InitMainThread();
}

bool TApplication::HandleOneMessage() {
  MSG msg{};
  // A per-thread message hook sees the message on this look and again when it is removed.
  if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) return false;
  // The first peek found a message; if removing it finds none, returning true still lets the
  // caller look again.
  if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
  // WM_QUIT is never dispatched; it only sets the flag that ends Run.
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  // Enter and Escape go to the default and cancel buttons of the active form.
  HWND active = ::GetActiveWindow();
  // Only forms get page keys and dialog keyboard handling; a message either of them consumes is
  // neither translated nor dispatched.
  if (active && TForm::FromHandleIsForm(active)) {
    if (SwitchPageByKey(active, msg)) return true;
    if (::IsDialogMessageW(active, &msg)) return true;
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  // This loop stops only when the queue is empty; a WM_QUIT sets FTerminated but does not stop
  // this loop early.
  while (HandleOneMessage()) {
  }
}

void TApplication::Run() {
  while (!FTerminated) {
    // The loop waits only when the queue is empty and no Terminate is pending, so a Terminate
    // called from a handler ends the loop without another message arriving.
    if (!HandleOneMessage() && !FTerminated) ::WaitMessage();
  }
}

void TApplication::Terminate() {
  // The flag ends Run on its next check, and the posted quit message stays queued until it is read
  // or CancelTerminate removes it.
  FTerminated = true;
  ::PostQuitMessage(0);
}

void TApplication::CancelTerminate() {
  MSG msg;
  // Every queued WM_QUIT is removed, so the one Terminate posted cannot set the flag again later.
  while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  FTerminated = false;
}

void TApplication::Minimize() {
  if (FMainForm && FMainForm->Handle()) ::ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
  // Only a minimized main window is restored; a normal or maximized one is left as it is.
  if (FMainForm && FMainForm->Handle() && ::IsIconic(FMainForm->Handle()))
    ::ShowWindow(FMainForm->Handle(), SW_RESTORE);
}

void TApplication::BringToFront() {
  if (FMainForm && FMainForm->Handle()) ::SetForegroundWindow(FMainForm->Handle());
}

void TApplication::HandleException(const std::exception& e) { HandleException(Widen(e.what())); }

void TApplication::HandleException(const std::wstring& message) {
  // A reporter set with SetErrorReporter takes every message, and no box is shown.
  if (FErrorReporter) {
    FErrorReporter(message);
    return;
  }
  // The box is owned by the main form when there is one, so it stays above that form; otherwise
  // the box has no owner.
  HWND owner = FMainForm ? FMainForm->Handle() : nullptr;
  ::MessageBoxW(owner, message.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::SetScreenCursor(TCursor cursor) {
  FCursor = cursor;
  // crDefault, and any value other than the two named ones, maps to the arrow.
  LPCWSTR id = cursor == crHourGlass ? IDC_WAIT : cursor == crAppStart ? IDC_APPSTARTING : IDC_ARROW;
  ::SetCursor(::LoadCursorW(nullptr, id));
}

}  // namespace tk
