// Main window: the Drive Wipe page: the list of fixed drives and the free-space wipe.
#include "app/Icons.h"
#include "app/SecurityLevels.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"

#include <shlwapi.h>

using namespace tk;

namespace {

// Why a drive's wipe failed, in plain words: the work folder that stayed behind, or the step
// that failed.
std::wstring FailureReason(const TShredResult& result) {
  // With no survivors the message is the drive's own path and reason; otherwise each leftover work
  // folder gets its own line as "path: reason", and the drive's own path is not repeated.
  if (result.survivors.empty()) return result.path + L" " + DescribeShredResult(result);
  std::wstring text;
  for (const TShredResult& survivor : result.survivors)
    text += (text.empty() ? L"" : L"\n") + survivor.path + L": " + DescribeShredResult(survivor);
  return text;
}

// The busy cursor while a wipe that shows its progress runs.
class TBusyCursor {
 public:
  // The current screen cursor is saved even when nothing is shown. The destructor restores it only
  // when this object changed it, so a silent wipe leaves the cursor alone.
  explicit TBusyCursor(bool show) : FSaved(Application().ScreenCursor()), FShown(show) {
    if (FShown) Application().SetScreenCursor(crAppStart);
  }
  ~TBusyCursor() {
    if (FShown) Application().SetScreenCursor(FSaved);
  }
  // Copying is deleted so that the saved cursor is restored exactly once.
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  TCursor FSaved;
  bool FShown;
};

}  // namespace

// Bit n of the mask stands for drive letter 'A' + n. The type check needs the root form "C:\", but
// the list gets "C:" without the backslash. Results are appended, and the list is not cleared
// first.
void ListDrivesOfType(UINT type, std::vector<std::wstring>& list) {
  const DWORD mask = ::GetLogicalDrives();
  for (int n = 0; n < 26; ++n) {
    if (!(mask & (1u << n))) continue;
    const std::wstring root = std::wstring(1, wchar_t(L'A' + n)) + L":\\";
    if (::GetDriveTypeW(root.c_str()) == type) list.push_back(root.substr(0, 2));
  }
}

bool GetDriveSpace(const std::wstring& drive, int64_t& totalFree, int64_t& used, int64_t& total) {
  // All three outputs are zeroed first, so a caller that ignores a false return still reads 0
  // bytes free, used and total.
  totalFree = used = total = 0;
  ULARGE_INTEGER available{}, totalBytes{}, freeBytes{};
  if (!::GetDiskFreeSpaceExW(drive.c_str(), &available, &totalBytes, &freeBytes)) return false;
  totalFree = static_cast<int64_t>(freeBytes.QuadPart);
  total = static_cast<int64_t>(totalBytes.QuadPart);
  // Used space is total minus free. It is reported as 0 when no bytes at all are available to the
  // caller.
  used = available.QuadPart > 0 ? total - totalFree : 0;
  return true;
}

std::wstring DriveSizeText(int64_t bytes) {
  wchar_t text[64] = {};
  // If the shell formatter fails, the plain byte count is shown instead.
  if (!::StrFormatByteSizeW(bytes, text, 64)) return std::to_wstring(bytes);
  return text;
}

std::wstring DurationText(uint64_t milliseconds) {
  // Milliseconds are rounded to the nearest second: 1499 gives 1 and 1500 gives 2.
  const uint64_t seconds = (milliseconds + 500) / 1000;
  auto unit = [](uint64_t n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + fsutil::TranslateText(n == 1 ? one : many);
  };
  if (seconds < 60) return unit(seconds, L" second", L" seconds");
  // Between one minute and one hour, minutes and seconds are shown: 125 s gives "2 minutes 5
  // seconds".
  if (seconds < 3600)
    return unit(seconds / 60, L" minute", L" minutes") + L" " + unit(seconds % 60, L" second", L" seconds");
  // From an hour up, seconds are dropped: 3725000 ms gives 3725 s, shown as "1 hour 2 minutes".
  return unit(seconds / 3600, L" hour", L" hours") + L" " + unit(seconds / 60 % 60, L" minute", L" minutes");
}

std::wstring WipeDoneText(const std::wstring& drive, int64_t bytesWritten, uint64_t milliseconds) {
  return fsutil::TranslateText(L"The operation completed successfully.") + L"\r\n\r\n" +
         fsutil::TranslateText(L"The free space of ") + drive + fsutil::TranslateText(L" was wiped: ") +
         DriveSizeText(bytesWritten) + fsutil::TranslateText(L" written in ") + DurationText(milliseconds) + L".";
}

// One drive's wipe, reported from its result; a failure says why.
void ShowShredOutcome(const TShredResult& result, const std::wstring& drive, uint64_t milliseconds) {
  switch (result.outcome) {
    case soFailed: {
      // A failure at the Start step gets the external-shredder headline; a failure at any other
      // step gets the general one.
      const std::wstring headline = result.step == TShredStep::Start
                                        ? L"Error running external (3rd party) free space shredder"
                                        : L"An error occured while carrying out the requested operation.";
      dialogs::ShowMessageDialog(fsutil::TranslateText(headline) + L"\n\n" + FailureReason(result), dialogs::mtError,
                                 dialogs::Buttons({dialogs::mbOK}), 0);
      break;
    }
    case soCancelled:
      dialogs::ShowMessageDialog(fsutil::TranslateText(L"User cancelled the requested operation."), dialogs::mtInformation,
                             dialogs::Buttons({dialogs::mbOK}), 0);
      break;
    case soCompleted:
      dialogs::ShowMessageDialog(WipeDoneText(drive, result.bytesOverwritten, milliseconds), dialogs::mtInformation,
                             dialogs::Buttons({dialogs::mbOK}), 0);
      break;
  }
}

void TMainWindow::RefreshDriveList() {
  // The wipe addresses its rows by index: they stay as they are until it ends.
  if (FJobRunning) {
    // RunJob calls RefreshDriveList again once its last queued job has finished, so the deferred
    // refresh is not lost.
    FRefreshPending = true;
    return;
  }
  std::vector<std::wstring> drives;
  ListDrivesOfType(DRIVE_FIXED, drives);
  driveList->Clear();
  for (const auto& drive : drives) {
    int64_t totalFree = 0, used = 0, total = 0;
    // A drive whose space cannot be read gets no row, so row indexes need not follow drive-letter
    // order.
    if (!GetDriveSpace(drive, totalFree, used, total)) continue;
    TListItem* row = driveList->AddItem();
    row->SetImageIndex(iiHardDisk);
    row->SetGroupID(0);
    row->SetCaption(drive);
    row->AddSubItem(DriveSizeText(totalFree));
    row->AddSubItem(DriveSizeText(used));
    row->AddSubItem(DriveSizeText(total));
  }
}

void TMainWindow::OnDriveSecurityLevelChange(TComponent*) {
  const int i = driveSecurityLevelList->ItemIndex();
  // An index of -1 means nothing is selected, and the shredder's method is then left unchanged.
  // The chosen index is mirrored into the options dialog's list so both lists agree.
  if (i < 0) return;
  driveShredder->SetMethod(SecurityLevelMethod(i));
  if (OptionsDialog) OptionsDialog->driveSecurityLevelList->SetItemIndex(i);
}

std::wstring TMainWindow::WipeQuestion() const {
  wchar_t windows[MAX_PATH] = {};
  ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  std::wstring drives, systemDrive;
  int named = 0;
  for (int i = 0; i < driveList->Count(); ++i) {
    const TListItem* row = driveList->Items(i);
    if (!row->Checked()) continue;
    const std::wstring drive = row->Caption();
    int64_t totalFree = 0, used = 0, total = 0;
    // The result is ignored here; a drive that can no longer be read shows as 0 bytes free because
    // GetDriveSpace zeroes its outputs.
    GetDriveSpace(drive, totalFree, used, total);
    drives += L"\r\n    " + drive + L" (" + fsutil::FormatBytes(totalFree) + fsutil::TranslateText(L" free)");
    // Only the first two characters are compared, case-insensitively: a Windows directory under
    // "C:" marks the caption "c:" as the system drive.
    if (_wcsnicmp(drive.c_str(), windows, 2) == 0) systemDrive = drive;
    ++named;
  }
  // Exactly one ticked drive takes the singular wording; any other count takes the plural.
  std::wstring text = fsutil::TranslateText(named == 1 ? L"Wipe the free space of this drive with "
                                                       : L"Wipe the free space of these drives with ") +
                      SecurityLevelName(*driveSecurityLevelList, driveShredder->Method()) + L"?" + drives;
  if (!systemDrive.empty())
    text += L"\r\n\r\n" + systemDrive +
            fsutil::TranslateText(L" is the system drive. It will be full for a while, and other programs may "
                                  L"complain that there is no space left.");
  return text;
}

void TMainWindow::StartWipeJob(TComponent*) {
  bool anyTicked = false;
  for (int i = 0; i < driveList->Count(); ++i) anyTicked = anyTicked || driveList->Items(i)->Checked();
  // The question is asked only when a drive is ticked. With none ticked the job still runs.
  // Passing no ask box means ConfirmDestruction always asks.
  if (anyTicked && !ConfirmDestruction(WipeQuestion(), OptionsDialog ? OptionsDialog->askBeforeWiping : nullptr)) return;
  RunJob([this] { WipeJob(); });
}

void TMainWindow::WipeJob() {
  // The shredder's method is synchronised with the level list before the button press.
  OnDriveSecurityLevelChange(this);
  wipeDrivesButton->Press();
}

void TMainWindow::WipeCheckedDrives(TComponent*) {
  // The options as they are now hold for the whole wipe.
  if (OptionsDialog) {
    driveShredder->SetWipeFileRecordsOnNtfs(OptionsDialog->wipeMftFreeSpace->Checked());
    driveShredder->SetWipeFileRecordsOnFat(OptionsDialog->wipeFatFreeSpace->Checked());
  }
  if (driveProgress) driveProgress->Reset();  // a cancel of an earlier wipe does not stop this one
  for (int i = 0; i < driveList->Count(); ++i) {
    if (!driveList->Items(i)->Checked()) continue;
    // Silent mode is read again for each drive, so the current box state applies to every drive in
    // turn.
    const bool silent = wipeSilently->Checked();
    const std::wstring drive = driveList->Items(i)->Caption();
    const ULONGLONG started = ::GetTickCount64();
    TShredResult result;
    {
      // This inner scope restores the cursor before the outcome dialog opens. The elapsed time is
      // taken after the wipe, so it does not include the time the dialog stays open.
      TBusyCursor busy(!silent);
      result = driveShredder->WipeDriveFreeSpace(drive, silent);
    }
    const ULONGLONG took = ::GetTickCount64() - started;
    if (!Application().Terminated()) ShowShredOutcome(result, drive, took);  // an ending program asks nothing
    // Cancel stops the wipe, not just the drive in hand: the drives after it are not touched.
    if (result.Cancelled()) break;
  }
}

void TMainWindow::RemoveWipeLeftovers() {
  std::vector<std::wstring> drives;
  ListDrivesOfType(DRIVE_FIXED, drives);
  // Every fixed drive is checked, not just the ticked ones.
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
