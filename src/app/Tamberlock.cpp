// Program entry: the single-instance gate, the three windows, the message loop.
#include "app/InstanceMutex.h"
#include "app/MainWindow.h"
#include "settings/ProgramInstance.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <windows.h>

// The program may run elevated: a DLL loaded by name comes from System32 only, never from the
// current folder or one a user can write to. Windows 7 without its loader update lacks the
// call; there the current folder at least leaves the search.
static void LoadSystemLibrariesFromSystem32Only() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  const auto set = reinterpret_cast<TSetDefaultDllDirectories>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) ::SetDllDirectoryW(L"");
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LoadSystemLibrariesFromSystem32Only();
  UseProgramInstance();
  // A later start hands its paths to the running instance and ends here. From here on this
  // instance takes hand-overs, before its main window exists.
  if (!PassSingleInstanceGate(InstanceMutex())) return 0;
  tk::TApplication& app = tk::Application();
  app.Initialize();
  app.SetTitle(L"Tamberlock");
  app.Guard([] { CreateProgramForms(); });
  if (MainWindow) {
    MainWindow->Show();
    app.Run();
  }
  SingleInstanceManager().CloseReceiver();
  InstanceMutex().Reset();
  return MainWindow ? 0 : 1;
}
