// The message box: task dialog with reflowed text, or the standard box as the fallback.
#include "dialogs/MessageDialog.h"

#include "fsutil/SystemInfo.h"
#include "toolkit/Application.h"
#include "toolkit/Forms.h"

#include <commctrl.h>

namespace dialogs {

namespace {

// One function is shared by every call in the process; while it is empty, ShowMessageDialog shows
// a real box.
TMessageDialogFunction& DialogFunction() {
  static TMessageDialogFunction f;
  return f;
}

// The search resumes after the inserted text, so a replacement is never scanned again: replacing
// "\r\n\r\n" with "\r" in "a\r\n\r\nb" gives "a\rb".
std::wstring ReplaceAll(std::wstring s, const std::wstring& from, const std::wstring& to) {
  for (size_t pos = s.find(from); pos != std::wstring::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

// Centres the first window activated while the hook is in place (the box) on its owner.
HWND& CentringOwner() {
  // TCentringScope sets this and the hook reads it; it is cleared after the first box is centred,
  // so windows opened later stay where they open.
  static HWND owner = nullptr;
  return owner;
}
HHOOK& CentringHook() {
  static HHOOK hook = nullptr;
  return hook;
}

// Hands the box from the hook to the timer callback, which receives only a timer id.
HWND& CentredBox() {
  static HWND box = nullptr;
  return box;
}

// Puts the box's centre on its owner's centre: an owner spanning 0 to 800 and a box 300 wide put
// the box's left edge at 250.
void CentreBox(HWND box) {
  HWND owner = ::GetWindow(box, GW_OWNER);
  // A box without an owner, or one destroyed before the timer fired, is left where it is.
  if (!owner || !::IsWindow(box)) return;
  RECT o{}, b{};
  ::GetWindowRect(owner, &o);
  ::GetWindowRect(box, &b);
  const int w = b.right - b.left, h = b.bottom - b.top;
  ::SetWindowPos(box, nullptr, o.left + (o.right - o.left - w) / 2, o.top + (o.bottom - o.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The task dialog lays itself out once more after it is activated: centred again then.
void CALLBACK CentreAfterLayout(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  CentreBox(CentredBox());
  CentredBox() = nullptr;
}

LRESULT CALLBACK CentreOnOwner(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    HWND owner = CentringOwner();
    // The owner's own activation, and windows owned by something else, are passed over.
    if (owner && box != owner && ::GetWindow(box, GW_OWNER) == owner) {
      CentreBox(box);
      // Kept for CentreAfterLayout, which the 1 ms timer set next runs once the message loop turns
      // again.
      CentredBox() = box;
      ::SetTimer(nullptr, 0, 1, CentreAfterLayout);
      CentringOwner() = nullptr;
    }
  }
  return ::CallNextHookEx(CentringHook(), code, wParam, lParam);
}

// Holds the centring hook for the life of one box.
class TCentringScope {
 public:
  // With no owner, or with a hook already installed by an outer box, nothing is installed and the
  // destructor does nothing, so the outer scope keeps ownership.
  explicit TCentringScope(HWND owner) {
    if (!owner || CentringHook()) return;
    CentringOwner() = owner;
    CentringHook() = ::SetWindowsHookExW(WH_CBT, CentreOnOwner, nullptr, ::GetCurrentThreadId());
    FInstalled = CentringHook() != nullptr;
  }
  ~TCentringScope() {
    if (!FInstalled) return;
    ::UnhookWindowsHookEx(CentringHook());
    CentringHook() = nullptr;
    CentringOwner() = nullptr;
  }
  TCentringScope(const TCentringScope&) = delete;
  TCentringScope& operator=(const TCentringScope&) = delete;

 private:
  bool FInstalled = false;
};

using TaskDialogFn = HRESULT(WINAPI*)(HWND, HINSTANCE, PCWSTR, PCWSTR, PCWSTR,
                                      TASKDIALOG_COMMON_BUTTON_FLAGS, PCWSTR, int*);

// The standard box, with the kind's icon and the nearest button set.
int ShowStandardBox(const std::wstring& text, uint8_t kind, TMsgDlgButtons buttons) {
  auto has = [&](TMsgDlgBtn b) { return (buttons & (1u << b)) != 0; };
  UINT type = MB_OK;
  // The first matching pair decides: Yes+No+Cancel gives MB_YESNOCANCEL, Abort+Retry also brings
  // Ignore, and a set that matches no pair stays MB_OK.
  if (has(mbYes) && has(mbNo)) type = has(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (has(mbAbort) && has(mbRetry)) type = MB_ABORTRETRYIGNORE;
  else if (has(mbRetry) && has(mbCancel)) type = MB_RETRYCANCEL;
  else if (has(mbOK) && has(mbCancel)) type = MB_OKCANCEL;
  switch (kind) {
    case mtWarning: type |= MB_ICONWARNING; break;
    case mtError: type |= MB_ICONERROR; break;
    case mtInformation: type |= MB_ICONINFORMATION; break;
    case mtConfirmation: type |= MB_ICONQUESTION; break;
    default: break;
  }
  const TTaskDialogParams p = TaskDialogParamsFor(kind, buttons);
  HWND owner = MessageDialogOwner();
  TCentringScope centring(owner);
  // The box is modal to the owner when there is one and task-modal otherwise.
  return ::MessageBoxW(owner, text.c_str(), p.title.c_str(), type | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

}  // namespace

void SetMessageDialogFunction(TMessageDialogFunction f) { DialogFunction() = std::move(f); }

HWND MessageDialogOwner() {
  auto usable = [](HWND w) {
    return w && ::IsWindowVisible(w) && ::IsWindowEnabled(w) && !::IsIconic(w) &&
           tk::TForm::FromHandleIsForm(w);
  };
  // The active window comes first, then the main form; each must be a visible, enabled,
  // unminimised form.
  HWND active = ::GetActiveWindow();
  if (usable(active)) return active;
  tk::TForm* main = tk::Application().MainForm();
  if (main && usable(main->Handle())) return main->Handle();
  return nullptr;
}

TTaskDialogParams TaskDialogParamsFor(uint8_t kind, TMsgDlgButtons buttons) {
  TTaskDialogParams p{L"", nullptr, 0};
  switch (kind) {
    case mtWarning: p.title = L"Warning"; p.icon = TD_WARNING_ICON; break;
    case mtError: p.title = L"Error"; p.icon = TD_ERROR_ICON; break;
    case mtInformation: p.title = L"Information"; p.icon = TD_INFORMATION_ICON; break;
    case mtConfirmation: p.title = L"Confirm"; p.icon = IDI_QUESTION; break;
    default: break;
  }
  // A kind without a title of its own falls back to the application's title.
  if (p.title.empty()) p.title = tk::Application().Title();
  struct Map { TMsgDlgBtn button; int flag; };
  // mbAbort is shown as the Close button; mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp and
  // mbClose have no entry and are dropped.
  static constexpr Map kMap[] = {
      {mbYes, TDCBF_YES_BUTTON},       {mbNo, TDCBF_NO_BUTTON},
      {mbOK, TDCBF_OK_BUTTON},         {mbCancel, TDCBF_CANCEL_BUTTON},
      {mbAbort, TDCBF_CLOSE_BUTTON},   {mbRetry, TDCBF_RETRY_BUTTON},
  };
  for (const Map& m : kMap)
    if (buttons & (1u << m.button)) p.commonButtons |= m.flag;
  return p;
}

std::wstring ReflowForTaskDialog(const std::wstring& text) {
  // Before Vista the text keeps its hand wrapping.
  if (!fsutil::IsVistaOrLater()) return text;
  // Order matters: blank lines are first marked as a lone "\r" so joining single breaks cannot
  // touch them, and a space beside a break is absorbed. "one\r\ntwo\r\n\r\nthree" becomes "one
  // two\r\n\r\nthree".
  std::wstring s = ReplaceAll(text, L"\r\n\r\n", L"\r");
  s = ReplaceAll(s, L"\r\n ", L" ");
  s = ReplaceAll(s, L" \r\n", L" ");
  s = ReplaceAll(s, L"\r\n", L" ");
  return ReplaceAll(s, L"\r", L"\r\n\r\n");
}

int ShowMessageDialog(const std::wstring& text, uint8_t kind, TMsgDlgButtons buttons, int32_t) {
  // A test recorder, when set, replaces both kinds of box.
  if (DialogFunction()) return DialogFunction()(text, kind, buttons);
  const std::wstring flowing = ReflowForTaskDialog(text);
  // When the loaded library exports no TaskDialog, the standard box is shown with the same
  // reflowed text.
  HMODULE comctl = ::LoadLibraryW(L"COMCTL32.DLL");
  auto taskDialog = comctl ? reinterpret_cast<TaskDialogFn>(
                                 reinterpret_cast<void*>(::GetProcAddress(comctl, "TaskDialog")))
                           : nullptr;
  if (!taskDialog) {
    if (comctl) ::FreeLibrary(comctl);
    return ShowStandardBox(flowing, kind, buttons);
  }
  const TTaskDialogParams p = TaskDialogParamsFor(kind, buttons);
  int pressed = 0;
  HWND owner = MessageDialogOwner();
  TCentringScope centring(owner);
  // pressed receives the id of the chosen button; a failed call returns 0 instead.
  if (FAILED(taskDialog(owner, nullptr, p.title.c_str(), nullptr, flowing.c_str(),
                        p.commonButtons, p.icon, &pressed)))
    pressed = 0;
  ::FreeLibrary(comctl);
  return pressed;
}

int ShowInfoMessage(const std::wstring& text) {
  return ShowMessageDialog(text, mtInformation, Buttons({mbOK}), 0);
}

}  // namespace dialogs
