// TSingleInstance: the mutex gate, the copy-data hand-over and its receiving end.
#include "settings/SingleInstance.h"

#include "toolkit/Application.h"

#include <commctrl.h>

#include <algorithm>
#include <cassert>

namespace {

std::function<std::unique_ptr<TSingleInstance>()>& Factory() {
  static std::function<std::unique_ptr<TSingleInstance>()> factory;
  return factory;
}

std::unique_ptr<TSingleInstance>& Manager() {
  static std::unique_ptr<TSingleInstance> manager;
  return manager;
}

}  // namespace

// The listening window: message-only from its creation, so that FindWindowW goes on finding
// main windows only. It has the main window's class; a form's class is registered by whichever
// window comes first, so it is registered here exactly as the toolkit registers it.
class TSingleInstance::TReceiverWindow {
 public:
  TReceiverWindow(TSingleInstance& manager, const std::wstring& className) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!::GetClassInfoExW(instance, className.c_str(), &wc)) {
      wc = WNDCLASSEXW{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = ::DefWindowProcW;
      wc.hInstance = instance;
      wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = className.c_str();
      ::RegisterClassExW(&wc);
    }
    FHandle = ::CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (FHandle) ::SetWindowSubclass(FHandle, Proc, 0, reinterpret_cast<DWORD_PTR>(&manager));
  }
  ~TReceiverWindow() {
    if (!FHandle) return;
    ::RemoveWindowSubclass(FHandle, Proc, 0);
    ::DestroyWindow(FHandle);
  }
  TReceiverWindow(const TReceiverWindow&) = delete;
  TReceiverWindow& operator=(const TReceiverWindow&) = delete;
  HWND Handle() const { return FHandle; }

 private:
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR manager) {
    TMessage m{msg, wParam, lParam, 0};
    bool handled = false;
    tk::Application().Guard([&] { handled = reinterpret_cast<TSingleInstance*>(manager)->HandleMessages(wnd, m); });
    return handled ? m.Result : ::DefSubclassProc(wnd, msg, wParam, lParam);
  }
  HWND FHandle = nullptr;
};

std::vector<std::wstring> SplitCommandLine(const wchar_t* p) {
  std::vector<std::wstring> args;
  if (!p) return args;
  auto next = [&p]() {
    for (;;) {
      while (*p != L'\0' && *p <= L' ') ++p;
      if (p[0] == L'"' && p[1] == L'"') p += 2;
      else break;
    }
    std::wstring arg;
    bool quoted = false;
    while (*p != L'\0' && (quoted || *p > L' ')) {
      if (*p == L'"') quoted = !quoted;
      else arg += *p;
      ++p;
    }
    return arg;
  };
  next();  // the program name
  for (std::wstring arg = next(); !arg.empty(); arg = next()) args.push_back(arg);
  return args;
}

TSingleInstance::TSingleInstance()
    : FEnsureRestoreMsg(::RegisterWindowMessageW(kEnsureRestoreMessageName)),
      FParameters(SplitCommandLine(::GetCommandLineW())) {}

TSingleInstance::~TSingleInstance() = default;

void TSingleInstance::CreateParams(tk::TCreateParams& Params) const {
  Params.WinClassName = MainWindowClassName().substr(0, 63);
}

std::vector<HWND> TSingleInstance::RunningInstanceWindows() const {
  const std::wstring cls = MainWindowClassName().substr(0, 63);
  std::vector<HWND> windows;
  for (HWND parent : {static_cast<HWND>(nullptr), HWND_MESSAGE})
    for (HWND w = nullptr; (w = ::FindWindowExW(parent, w, cls.c_str(), nullptr)) != nullptr;)
      if (w != ReceiverHandle() && std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  return windows;
}

bool TSingleInstance::HandleMessages(HWND Wdw, TMessage& Msg) {
  if (Msg.Msg == WM_COPYDATA) {
    ReceiveParameters(Msg);
    return true;
  }
  if (Msg.Msg == FEnsureRestoreMsg) {
    BringAppToFront(Wdw);
    return true;
  }
  return false;
}

bool TSingleInstance::CanStartApp() {
  for (HWND wnd : RunningInstanceWindows())
    if (HandOverToRunningInstance(wnd)) return false;
  return true;
}

bool TSingleInstance::CanStartAfterWaiting(tk::UniqueKernelHandle& mutex, DWORD timeoutMs) {
  // The holder may still be starting (Explorer starts one process per chosen file, all at
  // once), or ending, or be another program that uses the same name.
  std::vector<HWND> refused;  // gone, or another program's: not asked twice
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    if (mutex) {
      const DWORD state = ::WaitForSingleObject(mutex.Get(), 0);
      if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED) return true;  // the holder has ended
    }
    for (HWND wnd : RunningInstanceWindows()) {
      if (std::find(refused.begin(), refused.end(), wnd) != refused.end()) continue;
      if (HandOverToRunningInstance(wnd)) {
        mutex.Reset();
        return false;
      }
      refused.push_back(wnd);
    }
    if (::GetTickCount64() >= deadline) break;
    ::Sleep(50);
  }
  mutex.Reset();
  return true;
}

bool TSingleInstance::HandOverToRunningInstance(HWND wnd) {
  assert(wnd);
  const bool ok = ForwardParameters(wnd);
  if (ok) ::SendMessageW(wnd, FEnsureRestoreMsg, 0, 0);
  return ok;
}

void TSingleInstance::OpenReceiver() {
  // Without it (no window could be made) the main window still receives once it exists.
  if (!FReceiver) FReceiver = std::make_unique<TReceiverWindow>(*this, MainWindowClassName().substr(0, 63));
}

void TSingleInstance::CloseReceiver() { FReceiver.reset(); }

HWND TSingleInstance::ReceiverHandle() const { return FReceiver ? FReceiver->Handle() : nullptr; }

void TSingleInstance::SetOnProcessParam(TSingleInstanceParamHandler h) {
  FOnProcessParam = std::move(h);
  if (!FOnProcessParam) return;
  std::vector<std::wstring> held;
  held.swap(FHeldParameters);
  for (const auto& p : held) FOnProcessParam(p);
}

bool TSingleInstance::ForwardParameters(HWND wnd) const {
  std::wstring data;
  for (const auto& p : FParameters) {
    data += p;
    data += L'\0';
  }
  data += L'\0';
  COPYDATASTRUCT record{};
  record.dwData = CopyDataSignature();
  record.cbData = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  record.lpData = data.data();
  return ::SendMessageW(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)) == 1;
}

void TSingleInstance::ReceiveParameters(TMessage& Msg) {
  const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(Msg.LParam);
  Msg.Result = 0;
  // Only data that is there, in whole characters, is read.
  if (!record || record->dwData != CopyDataSignature() || (record->cbData > 0 && !record->lpData) ||
      record->cbData % sizeof(wchar_t) != 0)
    return;
  const auto* text = static_cast<const wchar_t*>(record->lpData);
  const size_t count = record->cbData / sizeof(wchar_t);
  std::vector<std::wstring> params;
  size_t pos = 0;
  while (pos < count && text[pos] != L'\0') {
    size_t end = pos;
    while (end < count && text[end] != L'\0') ++end;
    if (end == count) break;  // no terminator inside the data: a fragment, not a parameter
    params.emplace_back(text + pos, end - pos);
    pos = end + 1;
  }
  Msg.Result = 1;
  for (const auto& p : params) {
    if (FOnProcessParam)
      FOnProcessParam(p);
    else
      FHeldParameters.push_back(p);  // the main window is still being made
  }
}

void TSingleInstance::BringAppToFront(HWND Wdw) {
  tk::TApplication& app = tk::Application();
  tk::TForm* main = app.MainForm();
  if (!main) return;  // still starting: the main window is shown when it is ready
  if (::IsIconic(main->Handle())) app.Restore();
  if (!main->Visible()) main->Show();
  app.BringToFront();
  ::SetForegroundWindow(Wdw == ReceiverHandle() ? main->Handle() : Wdw);
}

TSingleInstance& SingleInstanceManager() {
  if (!Manager()) Manager() = Factory() ? Factory()() : std::make_unique<TSingleInstance>();
  return *Manager();
}

void UseSingleInstanceClass(std::function<std::unique_ptr<TSingleInstance>()> factory) { Factory() = std::move(factory); }

bool PassSingleInstanceGate(tk::UniqueKernelHandle& mutex, DWORD waitMs) {
  TSingleInstance& manager = SingleInstanceManager();
  HANDLE handle = ::CreateMutexW(nullptr, TRUE, kInstanceMutexName);
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  mutex.Reset(handle);
  // No handle at all (another kind of object by that name, or one we may not open): only a
  // window can tell whether an instance runs.
  if ((!mutex || existed) && !manager.CanStartAfterWaiting(mutex, waitMs)) return false;
  manager.OpenReceiver();
  return true;
}
