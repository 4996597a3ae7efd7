// TDropFiles: a shared WH_GETMESSAGE hook picks out WM_DROPFILES for the active components.
#include "dropfiles/DropFiles.h"

#include "fsutil/Paths.h"
#include "toolkit/Application.h"
#include "toolkit/Thread.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace dropfiles {

namespace {

// The components that are active and have a control, searched in order by the hook; the first
// whose control's window matches the message's window handles the drop.
std::vector<TDropFiles*> ActiveDropComponents;
// A single hook for the current thread, shared by all components: the first activation installs it
// and the last deactivation removes it.
HHOOK DropHookHandle = nullptr;
// Drops handled whose message is still in the queue: a loop that looks at a message more
// than once must not read a released handle again.
std::vector<std::pair<HWND, WPARAM>> PendingDrops;

// The drop is handled the first time the message is seen without removal (a peek), and its key is
// recorded. When the message is finally removed, the key is cleared. A removal that was never
// peeked is not handled here. Every message is passed on to the next hook.
LRESULT CALLBACK DropMessageHook(int code, WPARAM removal, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && msg->message == WM_DROPFILES) {
    const auto key = std::make_pair(msg->hwnd, msg->wParam);
    auto pending = std::find(PendingDrops.begin(), PendingDrops.end(), key);
    if (removal == PM_REMOVE) {
      if (pending != PendingDrops.end()) PendingDrops.erase(pending);
    } else if (pending == PendingDrops.end()) {
      for (TDropFiles* c : ActiveDropComponents) {
        if (c->DropControl() && c->DropControl()->Handle() == msg->hwnd) {
          // The key is recorded before the handler runs, so a look at the same message from inside
          // the handler finds it already taken.
          PendingDrops.push_back(key);
          tk::Application().Guard([&] { c->WMDropFiles(*msg); });
          break;
        }
      }
    }
  }
  return ::CallNextHookEx(DropHookHandle, code, removal, lParam);
}

// Both the attributes and fsutil::PathExists must agree; a path that fails either test counts as
// no folder.
bool DirectoryExists(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && fsutil::PathExists(path);
}

// The same double test for a file; a path that is neither a file nor a folder gets no event of its
// own.
bool FileExists(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && fsutil::PathExists(path);
}

// Runs the delivery on the user-interface thread and waits for it; frees itself afterwards.
class TDropDeliveryThread : public tk::TThread {
 public:
  std::vector<std::wstring> ItemsDropped;
  POINT DropPoint{};
  std::function<void(std::vector<std::wstring>&, POINT)> Callback;

 protected:
  // Execute does nothing but Synchronize, so the callback runs on the user-interface thread while
  // this thread waits for it.
  void Execute() override {
    Synchronize([this] {
      if (Callback) Callback(ItemsDropped, DropPoint);
    });
  }
};

}  // namespace

// Index 0xFFFFFFFF asks for the count, and a null buffer asks for a path's length without its
// terminator. The buffer gets one extra character for the terminator and is then cut to the count
// actually copied.
std::vector<std::wstring> ReadDroppedItems(HDROP drop) {
  std::vector<std::wstring> items;
  const UINT n = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring buffer(length + 1, L'\0');
    const UINT copied = ::DragQueryFileW(drop, i, buffer.data(), length + 1);
    buffer.resize(copied);
    items.push_back(buffer);
  }
  return items;
}

TDropFiles::TDropFiles(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

// Deactivating removes this component from the hook's list before it is destroyed, and may remove
// the hook itself.
TDropFiles::~TDropFiles() { SetActive(false); }

bool TDropFiles::HookInstalled() { return DropHookHandle != nullptr; }

void TDropFiles::RefreshDropControlHandle() {
  DropControlHandle = FDropControl ? FDropControl->Handle() : nullptr;
}

// The early return keeps a component from being added to the list twice. With no control yet, an
// owner that is a window control is adopted. That nested SetDropControl sees FActive still false,
// so it does not register anything.
void TDropFiles::SetActive(bool newActive) {
  if (newActive == FActive) return;
  if (!FDropControl)
    if (auto* owner = dynamic_cast<tk::TWinControl*>(Owner())) SetDropControl(owner);
  if (FDropControl) {
    if (newActive) {
      // The window handle is read again on activation because the control's handle can change
      // after SetDropControl.
      RefreshDropControlHandle();
      ActiveDropComponents.push_back(this);
      if (!DropHookHandle)
        DropHookHandle = ::SetWindowsHookExW(WH_GETMESSAGE, DropMessageHook, nullptr, ::GetCurrentThreadId());
      ::DragAcceptFiles(DropControlHandle, TRUE);
    } else {
      ::DragAcceptFiles(DropControlHandle, FALSE);
      // Erase-remove takes out every copy of this component, not only the first.
      ActiveDropComponents.erase(std::remove(ActiveDropComponents.begin(), ActiveDropComponents.end(), this),
                                 ActiveDropComponents.end());
      if (ActiveDropComponents.empty() && DropHookHandle) {
        ::UnhookWindowsHookEx(DropHookHandle);
        DropHookHandle = nullptr;
      }
    }
  }
  // The requested state is kept even when there is no control, so a later SetDropControl registers
  // the component at that point.
  FActive = newActive;
}

// Deactivating with the old control first makes DragAcceptFiles(FALSE) and the list removal apply
// to the old window. Reactivating then registers the new one.
void TDropFiles::SetDropControl(tk::TWinControl* newControl) {
  const bool wasActive = FActive;
  SetActive(false);
  FDropControl = newControl;
  RefreshDropControlHandle();
  SetActive(wasActive);
}

// The paths and the point are copied out before DragFinish releases the handle; after that only
// the copies are used. Always returns true.
bool TDropFiles::WMDropFiles(const MSG& msg) {
  auto drop = reinterpret_cast<HDROP>(msg.wParam);
  const std::vector<std::wstring> items = ReadDroppedItems(drop);
  POINT point{};
  ::DragQueryPoint(drop, &point);
  ::DragFinish(drop);
  StartDeliveryThread(items, point);
  return true;
}

// The thread frees itself when done. Its callback captures this, so the component must still exist
// when the synchronized call runs.
void TDropFiles::StartDeliveryThread(const std::vector<std::wstring>& items, POINT point) {
  auto* thread = new TDropDeliveryThread();
  thread->ItemsDropped = items;
  thread->DropPoint = point;
  thread->Callback = [this](std::vector<std::wstring>& list, POINT p) { DeliverDroppedItems(list, p); };
  thread->SetFreeOnTerminate(true);
  thread->Start();
}

// The list handler runs first and may edit the list. The loop then reads the list's current size,
// so entries it erased get no event. A directory check comes before the file check.
void TDropFiles::DeliverDroppedItems(std::vector<std::wstring>& items, POINT point) {
  if (FOnItemsDrop) FOnItemsDrop(this, items, point);
  for (size_t i = 0; i < items.size(); ++i) {
    if (DirectoryExists(items[i])) {
      if (FOnDirectoryDrop) FOnDirectoryDrop(this, items[i], point);
    } else if (FileExists(items[i])) {
      if (FOnFileDrop) FOnFileDrop(this, items[i], point);
    }
  }
}

}  // namespace dropfiles
