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
  MainWindow->AddFolderEntry(L"C:\\windows");
  MainWindow->AddFileEntry(L"C:\\windows\\win.ini");
  MainWindow->AddFileEntry(L"C:\\windows\\system.ini");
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
