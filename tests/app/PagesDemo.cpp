// Shows each page of the main window, then the options dialog, three seconds each, for
// screenshots (scripts/screenshots takes them).
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "settings/ProgramInstance.h"
#include "toolkit/Application.h"

#include <windows.h>

#include <cstdio>

namespace {

// Where a window is on the screen, for the screenshot script to cut it out.
void PrintRect(const char* name, HWND wnd) {
  RECT r{};
  ::GetWindowRect(wnd, &r);
  std::printf("%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
}

void Hold(int ms) {
  const DWORD end = ::GetTickCount() + ms;
  while (static_cast<int>(end - ::GetTickCount()) > 0) {
    tk::Application().ProcessMessages();
    ::Sleep(20);
  }
}

}  // namespace

int wmain() {
  UseProgramInstance();
  tk::Application().Initialize();
  CreateProgramForms();
  MainWindow->Show();
  // A few entries a user might gather (system folders are refused when added, with a message).
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"Old tax papers";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  for (const wchar_t* name : {L"\\2019 return.pdf", L"\\Bank statements.xlsx", L"\\Passwords.txt"}) {
    const std::wstring file = folder + name;
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char data[4096] = {};
    DWORD written = 0;
    if (h != INVALID_HANDLE_VALUE) ::WriteFile(h, data, sizeof(data), &written, nullptr), ::CloseHandle(h);
  }
  MainWindow->AddFolderEntry(folder);
  MainWindow->AddFileEntry(folder + L"\\Passwords.txt");
  MainWindow->AddFileEntry(folder + L"\\Bank statements.xlsx");
  PrintRect("main", MainWindow->Handle());
  for (int page = 0; page < 3; ++page) {
    MainWindow->pages->SetActivePageIndex(page);
    Hold(3000);
  }
  MainWindow->pages->SetActivePageIndex(0);
  MainWindow->settingsItem->Click();
  PrintRect("options", OptionsDialog->Handle());
  Hold(3000);
  return 0;
}
