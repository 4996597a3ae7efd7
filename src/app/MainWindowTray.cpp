// Main window: command line, the four timers, the tray icon and its menu, Run as Administrator,
// and the setup program's request to end.
#include "app/InstanceMutex.h"
#include "app/ShellEntries.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/ConfirmDialog.h"
#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"

using namespace tk;

namespace {

bool IsStartSwitch(const std::wstring& p) {
  return p.size() == 6 && (p[0] == L'-' || p[0] == L'/') && _wcsicmp(p.c_str() + 1, L"start") == 0;
}

}  // namespace

void TMainWindow::ProcessCommandLine(const std::vector<std::wstring>& params) {
  bool startSwitch = false;
  for (const auto& p : params) startSwitch = startSwitch || IsStartSwitch(p);
  if (startSwitch) {
    startupTimer->SetEnabled(true);
    // Only after a start at log-on does a timer close the confirmation by itself: one that a
    // real path opened stays until answered.
    confirmHideTimer->SetEnabled(true);
  }
  for (const auto& p : params)
    if (!IsStartSwitch(p)) HandleParam(p);
}

void TMainWindow::OnConfirmTimer(TComponent*) {
  confirmTimer->SetEnabled(false);
  AskAboutHandedOverEntries();
}

void TMainWindow::OnStartupTimer(TComponent*) {
  SetQuestionAside();
  if (!FJobRunning) ClearList();  // a running job owns its entries
  if (OptionsDialog->minimizeAtStartup->Checked()) HideToTray();
  startupTimer->SetEnabled(false);
  SetQuestionAside();
  confirmHideTimer->SetEnabled(true);
}

void TMainWindow::OnConfirmHideTimer(TComponent*) {
  SetQuestionAside();
  confirmHideTimer->SetEnabled(false);
}

void TMainWindow::OnShellEntriesTimer(TComponent*) {
  if (OptionsDialog->folderContextMenu->Checked()) OptionsDialog->OnFolderContextMenuClick(this);
  if (OptionsDialog->fileContextMenu->Checked()) OptionsDialog->OnFileContextMenuClick(this);
  if (OptionsDialog->driveContextMenu->Checked()) OptionsDialog->OnDriveContextMenuClick(this);
  if (OptionsDialog->loadAtStartup->Checked()) OptionsDialog->OnLoadAtStartupClick(this);
  shellEntriesTimer->SetEnabled(false);
  ShowPendingReports();  // what a job run at sign-in did, once the window is up
}

void TMainWindow::OnTrayIconClick(TComponent*) {
  Application().Restore();
  Application().BringToFront();
  Show();
}

void TMainWindow::ShowFromTray(TComponent*) {
  ::ShowWindow(Handle(), SW_RESTORE);
  Show();
  Application().BringToFront();
}

void TMainWindow::OnHideWindowClick(TComponent*) {
  Application().Minimize();
  Hide();
}

void TMainWindow::OnTrayAboutClick(TComponent* Sender) {
  ShowFromTray(Sender);
  pages->SetActivePageIndex(2);
}

void TMainWindow::OnRunAsAdminClick(TComponent*) {
  if (dialogs::ShowMessageDialog(fsutil::TranslateText(L"Run Tamberlock with administrator privileges? "), dialogs::mtCustom,
                             dialogs::Buttons({dialogs::mbYes, dialogs::mbCancel}), 0) != IDYES)
    return;
  RelaunchElevated({});
}

void TMainWindow::EndOnRequest() {
  // A job in hand stops as its Cancel button stops it: a free-space wipe removes its fillers,
  // and what a shred job has not reached stays untouched. Jobs still waiting never start.
  const TCheckForUserCancel cancel = [](TComponent*, bool& userCancelled) { userCancelled = true; };
  fileShredder->SetOnCheckForUserCancel(cancel);
  driveShredder->SetOnCheckForUserCancel(cancel);
  FPendingJobs.clear();
  // Nobody may be there to answer a message box: a settings file that cannot be written keeps
  // its old contents, and the program ends all the same.
  try {
    FStore->Transfer(stSave);
    if (OptionsDialog) OptionsDialog->SaveSettings();
  } catch (const std::exception&) {
  }
  Application().Terminate();
}

void TMainWindow::BuildTrayMenu() {
  TMenuItem* items = trayMenu->Items();
  showWindowItem = items->Add(fsutil::TranslateText(L"Show main window"), [this](TComponent* s) { ShowFromTray(s); });
  hideWindowItem = items->Add(fsutil::TranslateText(L"Hide main window"), [this](TComponent* s) { OnHideWindowClick(s); });
  items->Add(L"-");
  trayShredRecycleBinItem =
      items->Add(fsutil::TranslateText(L"Shred Recycle Bin"), [this](TComponent* s) { OnShredRecycleBinClick(s); });
  items->Add(L"-");
  traySettingsItem = items->Add(fsutil::TranslateText(L"Settings"), [this](TComponent* s) { OnSettingsClick(s); });
  items->Add(L"-");
  trayHelpItem = items->Add(fsutil::TranslateText(L"Online help"), [this](TComponent* s) { OnHelpClick(s); });
  trayAboutItem = items->Add(fsutil::TranslateText(L"About..."), [this](TComponent* s) { OnTrayAboutClick(s); });
  items->Add(L"-");
  trayExitItem = items->Add(fsutil::TranslateText(L"Exit"), [this](TComponent* s) { OnExitClick(s); });
}
