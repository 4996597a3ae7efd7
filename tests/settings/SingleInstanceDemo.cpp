// A small program with the single-instance gate and a window of the program's class. It
// appends to the file named by TAMBERLOCK_RECORD: "param:<text>" for each parameter of its own
// command line and each forwarded one, and "front" for each restore request.
// TAMBERLOCK_HANDOVER_WAIT_MS, when set, shortens the gate's wait for a running instance.
#include "settings/ProgramInstance.h"
#include "toolkit/Application.h"
#include "toolkit/Forms.h"

#include <windows.h>

#include <string>

namespace {

void Record(const std::wstring& line) {
  wchar_t path[MAX_PATH] = {};
  if (!::GetEnvironmentVariableW(L"TAMBERLOCK_RECORD", path, MAX_PATH)) return;
  HANDLE h = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::wstring text = line + L"\n";
  DWORD written = 0;
  ::WriteFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  ::CloseHandle(h);
}

class RecordingSingleInst : public TProgramInstance {
 public:
  void BringAppToFront(HWND wnd) override {
    Record(L"front");
    TProgramInstance::BringAppToFront(wnd);
  }
};

class DemoForm : public tk::TForm {
 public:
  explicit DemoForm(const tk::TCreateParams& p) : tk::TForm(nullptr, p) { SetCaption(L"Single instance demo"); }

 protected:
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    TMessage m{msg, wParam, lParam, 0};
    if (SingleInstanceManager().HandleMessages(Handle(), m)) {
      result = m.Result;
      return true;
    }
    return tk::TForm::WndProc(msg, wParam, lParam, result);
  }
};

DWORD HandOverWait() {
  wchar_t text[32] = {};
  if (!::GetEnvironmentVariableW(L"TAMBERLOCK_HANDOVER_WAIT_MS", text, 32)) return kHandOverWaitMs;
  return static_cast<DWORD>(_wtoi(text));
}

}  // namespace

int wmain() {
  UseSingleInstanceClass<RecordingSingleInst>();
  tk::UniqueKernelHandle mutex;
  if (!PassSingleInstanceGate(mutex, HandOverWait())) return 0;
  // The program takes a while before its main window exists (settings, three windows); starts
  // that come meanwhile must not be lost.
  ::Sleep(500);
  tk::Application().Initialize();
  {
    tk::TCreateParams params;
    SingleInstanceManager().CreateParams(params);
    DemoForm form(params);
    tk::Application().SetMainForm(&form);
    for (const auto& p : SingleInstanceManager().Parameters()) Record(L"param:" + p);
    SingleInstanceManager().SetOnProcessParam([](const std::wstring& p) { Record(L"param:" + p); });
    form.Show();
    tk::Application().Run();
  }
  SingleInstanceManager().CloseReceiver();
  return 0;
}
