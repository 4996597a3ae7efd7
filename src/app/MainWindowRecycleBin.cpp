// Main window: "Shred Recycle Bin", and the switches the Explorer verbs on the Recycle Bin and on
// drives start the program with.
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/ReportDialog.h"
#include "engine/RecycleBin.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"

#include <cwctype>

using namespace tk;

namespace {

// "/recycle-bin" or "-recycle-bin", any case.
bool IsRecycleBinSwitch(const std::wstring& p) {
  return p.size() == 12 && (p[0] == L'-' || p[0] == L'/') && _wcsicmp(p.c_str() + 1, L"recycle-bin") == 0;
}

// The drive of "/wipe-free=X:\" (or X: / X:\ with "-"), as "X:"; empty for anything else.
std::wstring WipeSwitchDrive(const std::wstring& p) {
  constexpr size_t kPrefix = 11;  // "/wipe-free="
  if (p.size() < kPrefix + 2 || (p[0] != L'-' && p[0] != L'/') || _wcsnicmp(p.c_str() + 1, L"wipe-free=", 10) != 0)
    return {};
  const std::wstring drive = p.substr(kPrefix);
  const bool root = drive.size() == 2 || (drive.size() == 3 && (drive[2] == L'\\' || drive[2] == L'/'));
  if (!root || drive[1] != L':' || !std::iswalpha(drive[0])) return {};
  return std::wstring(1, static_cast<wchar_t>(std::towupper(drive[0]))) + L":";
}

std::wstring Counted(size_t n, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(n) + L" " + fsutil::TranslateText(n == 1 ? one : many);
}

// "path: reason", and under a folder its own survivors, indented.
void AppendLines(const TShredResult& r, const std::wstring& indent, std::wstring& text) {
  text += indent + r.path + L": " + DescribeShredResult(r) + L"\r\n";
  for (const TShredResult& inner : r.survivors) AppendLines(inner, indent + L"    ", text);
}

}  // namespace

void TMainWindow::OnShredRecycleBinClick(TComponent*) {
  const recyclebin::TRecycleBin bin = recyclebin::ReadRecycleBin();
  if (bin.Empty()) {
    dialogs::ShowMessageDialog(recyclebin::EmptyBinText(), dialogs::mtInformation, dialogs::Buttons({dialogs::mbOK}), 0);
    return;
  }
  // Items, as the bin shows them: each $R item with its $I record counts once.
  if (bin.ItemCount() > 0 &&
      !ConfirmDestruction(recyclebin::ShredQuestion(bin), OptionsDialog ? OptionsDialog->askBeforeShredding : nullptr))
    return;
  RunJob([this, bin] {
    OnFileSecurityLevelChange(this);
    recyclebin::TBinShredOutcome outcome;
    {
      TShredJob job{*fileShredder};  // the bin folders' indexes are scrubbed at its end
      outcome = recyclebin::ShredRecycleBin(*fileShredder, bin, OptionsDialog->shredSilently->Checked());
    }
    recyclebin::NotifyShellOfRecycleBin(bin);
    const std::wstring done = fsutil::TranslateText(L"Recycle Bin: ") +
                              Counted(outcome.destroyed.size(), L"item shredded", L"items shredded");
    statusBar->SetSimpleText(outcome.survivors.empty()
                                 ? done
                                 : done + L", " + Counted(outcome.survivors.size(), L"survived", L"survived"));
    if (Application().Terminated()) return;  // the program is ending: no report
    if (outcome.survivors.empty()) {
      if (OptionsDialog->balloonWhenFinished->Checked()) {
        trayIcon->SetBalloonHint(done);
        trayIcon->ShowBalloonHint();
      }
      return;
    }
    ShowFromTray(this);
    std::wstring text;
    for (const TShredResult& r : outcome.survivors) AppendLines(r, L"", text);
    if (outcome.notReached > 0)
      text += L"\r\n" + fsutil::TranslateText(L"The job was cancelled: ") +
              Counted(outcome.notReached, L"item was", L"items were") +
              fsutil::TranslateText(L" not reached and stay in the Recycle Bin untouched.") + L"\r\n";
    dialogs::TReportDialog report;
    ::SetWindowLongPtrW(report.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
    report.SetDesignClientSize(640, 300);
    report.titleLabel->SetCaption(
        fsutil::TranslateText(L"The following items were not destroyed; they stay in the Recycle Bin:"));
    report.reportText->SetVisible(true);
    report.reportText->SetText(text);
    OfferNextSignIn(report, outcome.survivors);
    report.SetOnShow([&report](TComponent* s) {
      report.FormShow(s);
      ::SetForegroundWindow(report.Handle());
    });
    report.ShowModal();
  });
}

bool TMainWindow::HandleShellSwitch(const std::wstring& param) {
  const bool bin = IsRecycleBinSwitch(param);
  const std::wstring drive = bin ? std::wstring() : WipeSwitchDrive(param);
  if (!bin && drive.empty()) return false;
  // Asked after the hand-over has returned: the starting process is not kept waiting on a
  // question, and each switch asks once.
  auto* later = new TTimer(this);
  later->SetInterval(100);
  later->SetOnTimer([this, later, bin, drive](TComponent*) {
    later->SetEnabled(false);
    if (bin) {
      ShowFromTray(this);
      OnShredRecycleBinClick(this);
    } else {
      WipeDriveFromExplorer(drive);
    }
  });
  later->SetEnabled(true);
  return true;
}

void TMainWindow::WipeDriveFromExplorer(const std::wstring& drive) {
  ShowFromTray(this);
  pages->SetActivePageIndex(1);
  RefreshDriveList();
  TListItem* row = nullptr;
  for (int i = 0; i < driveList->Count(); ++i) {
    TListItem* item = driveList->Items(i);
    const bool chosen = _wcsicmp(item->Caption().c_str(), drive.c_str()) == 0;
    item->SetChecked(chosen);
    if (chosen) row = item;
  }
  if (!row) {
    dialogs::ShowMessageDialog(drive + fsutil::TranslateText(L" is not among the fixed drives, whose free space "
                                                             L"Tamberlock wipes."),
                               dialogs::mtWarning, dialogs::Buttons({dialogs::mbOK}), 0);
    return;
  }
  row->SetSelected(true);
  StartWipeJob(this);
}
