// Main window: the Drive Wipe page: the list of fixed drives and the free-space wipe.
#include "app/Icons.h"
#include "app/SecurityLevels.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"

using namespace tk;

void ListDrivesOfType(UINT type, std::vector<std::wstring>& list) {
  const DWORD mask = ::GetLogicalDrives();
  for (int n = 0; n < 26; ++n) {
    if (!(mask & (1u << n))) continue;
    const std::wstring root = std::wstring(1, wchar_t(L'A' + n)) + L":\\";
    if (::GetDriveTypeW(root.c_str()) == type) list.push_back(root.substr(0, 2));
  }
}

bool GetDriveSpace(const std::wstring& drive, int64_t& totalFree, int64_t& used, int64_t& total) {
  totalFree = used = total = 0;
  ULARGE_INTEGER available{}, totalBytes{}, freeBytes{};
  if (!::GetDiskFreeSpaceExW(drive.c_str(), &available, &totalBytes, &freeBytes)) return false;
  totalFree = static_cast<int64_t>(freeBytes.QuadPart);
  total = static_cast<int64_t>(totalBytes.QuadPart);
  used = available.QuadPart > 0 ? total - totalFree : 0;
  return true;
}

void ShowShredOutcome(TShredOutcome outcome) {
  switch (outcome) {
    case soFailed:
      dialogs::ShowMessageDialog(fsutil::TranslateText(L"An error occured while carrying out the requested operation."),
                             dialogs::mtError, dialogs::Buttons({dialogs::mbOK}), 0);
      break;
    case soCancelled:
      dialogs::ShowMessageDialog(fsutil::TranslateText(L"User cancelled the requested operation."), dialogs::mtInformation,
                             dialogs::Buttons({dialogs::mbOK}), 0);
      break;
    case soCompleted:
      dialogs::ShowMessageDialog(fsutil::TranslateText(L"The operation completed successfully."), dialogs::mtInformation,
                             dialogs::Buttons({dialogs::mbOK}), 0);
      break;
  }
}

void TMainWindow::RefreshDriveList() {
  // The wipe addresses its rows by index: they stay as they are until it ends.
  if (FJobRunning) {
    FRefreshPending = true;
    return;
  }
  std::vector<std::wstring> drives;
  ListDrivesOfType(DRIVE_FIXED, drives);
  driveList->Clear();
  for (const auto& drive : drives) {
    int64_t totalFree = 0, used = 0, total = 0;
    if (!GetDriveSpace(drive, totalFree, used, total)) continue;
    TListItem* row = driveList->AddItem();
    row->SetImageIndex(iiHardDisk);
    row->SetGroupID(0);
    row->SetCaption(drive);
    row->AddSubItem(std::to_wstring(totalFree / 1048576));
    row->AddSubItem(std::to_wstring(used / 1048576));
    row->AddSubItem(std::to_wstring(total / 1048576));
  }
}

void TMainWindow::OnDriveSecurityLevelChange(TComponent*) {
  const int i = driveSecurityLevelList->ItemIndex();
  if (i < 0) return;
  driveShredder->SetMethod(SecurityLevelMethod(i));
  if (OptionsDialog) OptionsDialog->driveSecurityLevelList->SetItemIndex(i);
}

void TMainWindow::StartWipeJob(TComponent*) { RunJob([this] { WipeJob(); }); }

void TMainWindow::WipeJob() {
  OnDriveSecurityLevelChange(this);
  wipeDrivesButton->Press();
}

void TMainWindow::WipeCheckedDrives(TComponent*) {
  for (int i = 0; i < driveList->Count(); ++i) {
    if (!driveList->Items(i)->Checked()) continue;
    const TShredOutcome outcome =
        driveShredder->OverwriteDriveFreeSpace(driveList->Items(i)->Caption(), wipeSilently->Checked());
    ShowShredOutcome(outcome);
  }
}

void TMainWindow::RemoveWipeLeftovers() {
  std::vector<std::wstring> drives;
  ListDrivesOfType(DRIVE_FIXED, drives);
  const TLeftoverReport report = driveShredder->RemoveInterruptedWipeFolders(drives);
  auto joined = [](const std::vector<std::wstring>& paths) {
    std::wstring text;
    for (const auto& p : paths) text += (text.empty() ? L"" : L", ") + p;
    return text;
  };
  std::wstring status;
  if (!report.removed.empty())
    status = fsutil::TranslateText(L"Removed the work folder of an unfinished drive wipe: ") + joined(report.removed);
  if (!report.leftAlone.empty())
    status += (status.empty() ? L"" : L"  ") +
              fsutil::TranslateText(L"Left alone, it holds files Tamberlock did not make: ") + joined(report.leftAlone);
  if (!status.empty()) statusBar->SetSimpleText(status);
}
