// Program entry: the single-instance gate, the three windows, the message loop.
#include "app/InstanceMutex.h"
#include "app/MainWindow.h"
#include "settings/ProgramInstance.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  UseProgramInstance();
  // A second start hands its paths to the running instance and ends here.
  if (!PassSingleInstanceGate(InstanceMutex())) return 0;
  tk::TApplication& app = tk::Application();
  app.Initialize();
  app.SetTitle(L"Tamberlock");
  app.Guard([] { CreateProgramForms(); });
  if (!MainWindow) return 1;
  MainWindow->Show();
  app.Run();
  InstanceMutex().Reset();
  return 0;
}
