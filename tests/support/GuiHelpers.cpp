// GUI test helpers.
#include "support/GuiHelpers.h"

#include <vector>

namespace testsupport {

namespace {

// Search state passed to FindProc. A null windowClass matches any class; found stays null until a
// match.
struct FindData {
  const std::wstring* title;
  bool prefixOnly;
  const wchar_t* windowClass;
  HWND found;
};

// Skips windows of other processes and hidden ones, then matches the title exactly or as a prefix.
// Returning FALSE stops EnumWindows at the first match.
BOOL CALLBACK FindProc(HWND wnd, LPARAM lParam) {
  auto* data = reinterpret_cast<FindData*>(lParam);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  if (pid != ::GetCurrentProcessId() || !::IsWindowVisible(wnd)) return TRUE;
  wchar_t text[512] = {};
  ::GetWindowTextW(wnd, text, 512);
  const std::wstring caption = text;
  if (data->prefixOnly ? caption.rfind(*data->title, 0) != 0 : caption != *data->title) return TRUE;
  if (data->windowClass) {
    wchar_t cls[64] = {};
    ::GetClassNameW(wnd, cls, 64);
    if (wcscmp(cls, data->windowClass) != 0) return TRUE;
  }
  data->found = wnd;
  return FALSE;
}

BOOL CALLBACK CollectText(HWND wnd, LPARAM lParam) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(wnd, text, 1024);
  if (text[0]) {
    auto* out = reinterpret_cast<std::wstring*>(lParam);
    *out += text;
    *out += L"\n";
  }
  return TRUE;
}

BOOL CALLBACK CollectListItems(HWND wnd, LPARAM lParam) {
  wchar_t cls[64] = {};
  ::GetClassNameW(wnd, cls, 64);
  // The class name is compared without regard to case. Each buffer is sized length + 1 for the
  // terminator LB_GETTEXT writes, which is trimmed afterwards.
  if (_wcsicmp(cls, L"ListBox") == 0) {
    auto* out = reinterpret_cast<std::vector<std::wstring>*>(lParam);
    const LRESULT count = ::SendMessageW(wnd, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring item(::SendMessageW(wnd, LB_GETTEXTLEN, i, 0) + 1, L'\0');
      ::SendMessageW(wnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
      item.resize(item.size() - 1);
      out->push_back(item);
    }
  }
  return TRUE;
}

}  // namespace

// Returns the first visible top-level window of this process with exactly this title, or null.
HWND FindOwnWindow(const std::wstring& title) {
  FindData data{&title, false, nullptr, nullptr};
  ::EnumWindows(FindProc, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

HWND FindOwnWindowStartingWith(const std::wstring& prefix, const wchar_t* windowClass) {
  FindData data{&prefix, true, windowClass, nullptr};
  ::EnumWindows(FindProc, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

// A background thread polls every 20 ms until timeoutMs. Once the window shows, it records the
// child texts and list items, sets FFound and posts the button's BN_CLICKED command. Posting never
// blocks the thread on the window's handler.
CommandWhenShown::CommandWhenShown(std::wstring title, int commandId, int timeoutMs)
    : FThread([this, title = std::move(title), commandId, timeoutMs] {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
          if (HWND wnd = FindOwnWindow(title)) {
            ::Sleep(50);  // let it finish showing
            ::EnumChildWindows(wnd, CollectText, reinterpret_cast<LPARAM>(&FSeenText));
            ::EnumChildWindows(wnd, CollectListItems, reinterpret_cast<LPARAM>(&FSeenItems));
            FFound = true;
            ::PostMessageW(wnd, WM_COMMAND, MAKEWPARAM(commandId, BN_CLICKED), 0);
            return;
          }
          ::Sleep(20);
        }
      }) {}

// Joining here means the thread never outlives the members it writes.
CommandWhenShown::~CommandWhenShown() {
  if (FThread.joinable()) FThread.join();
}

// Dispatches this thread's messages for ms milliseconds. The signed difference keeps the deadline
// test correct across a GetTickCount wraparound.
void PumpFor(int ms) {
  const DWORD end = ::GetTickCount() + ms;
  while (static_cast<int>(end - ::GetTickCount()) > 0) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

}  // namespace testsupport
