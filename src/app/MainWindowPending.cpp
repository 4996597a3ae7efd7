// Main window: jobs for the next sign-in: offered in the survivors' report, listed and removed
// under File > Pending, and what they did reported at the next start.
#include "app/MainWindow.h"
#include "app/PendingDialog.h"
#include "app/ShellEntries.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/ReportDialog.h"
#include "engine/PendingJobs.h"
#include "engine/ShredHolders.h"
#include "fsutil/Text.h"

using namespace tk;

namespace {

// Holds the console program path set through SetConsoleProgramPath; while it stays empty,
// ConsoleProgramPath builds the path from the program's own folder instead.
std::wstring& ConsoleProgramOverride() {
  static std::wstring path;
  return path;
}

// Recursive: true when this result was not destroyed because of an in-use error, or when any of
// its nested survivors, at any depth, holds such an error.
bool HoldsInUse(const TShredResult& r) {
  if (!r.Destroyed() && InUseError(r.error)) return true;
  for (const TShredResult& inner : r.survivors)
    if (HoldsInUse(inner)) return true;
  return false;
}

}  // namespace

// Keeps the top-level path of each survivor that was not cancelled and holds an in-use error
// anywhere inside it, so a folder is scheduled whole even when only one file in it was locked.
std::vector<std::wstring> NextSignInCandidates(const std::vector<TShredResult>& survivors) {
  std::vector<std::wstring> paths;
  for (const TShredResult& r : survivors)
    if (!r.Cancelled() && HoldsInUse(r)) paths.push_back(r.path);
  return paths;
}

// One block per job: the heading adds the sign-in time only when ranAt is not empty, then each
// outcome and note follows on its own line, indented four spaces, ending in CRLF for the report's
// text box.
std::wstring PendingReportLines(const TPendingReport& report) {
  std::wstring text = fsutil::TranslateText(L"Job ") + report.id +
                      (report.ranAt.empty() ? L"" : fsutil::TranslateText(L", run at sign-in on ") + report.ranAt) + L":\r\n";
  for (const TPendingOutcome& o : report.outcomes)
    text += o.destroyed ? L"    " + fsutil::TranslateText(L"destroyed: ") + o.path + L"\r\n"
                        : L"    " + fsutil::TranslateText(L"not destroyed: ") + o.path + L": " + o.reason + L"\r\n";
  for (const std::wstring& note : report.notes) text += L"    " + note + L"\r\n";
  return text;
}

// When no override is set, the path is the program's folder up to and including its last
// backslash, plus the console program's name. For example, C:\Apps\Tamberlock.exe gives
// C:\Apps\tamberlock-cli.exe. With no backslash, npos + 1 wraps to 0, and only the bare name
// remains.
std::wstring TMainWindow::ConsoleProgramPath() {
  if (!ConsoleProgramOverride().empty()) return ConsoleProgramOverride();
  const std::wstring program = ProgramPath();
  return program.substr(0, program.find_last_of(L'\\') + 1) + L"tamberlock-cli.exe";
}

void TMainWindow::SetConsoleProgramPath(const std::wstring& path) { ConsoleProgramOverride() = path; }

// The job copies the shredder's current method and verify flag. The pass count is copied only for
// the zeros and pseudorandom methods; for the others it keeps the TPendingJob default. job.id is
// read only after SchedulePendingJob has returned true.
bool TMainWindow::ScheduleAtNextSignIn(const std::vector<std::wstring>& paths, std::wstring& message) {
  TPendingJob job;
  job.method = fileShredder->Method();
  if (job.method == smZeros || job.method == smPseudorandom) job.passes = fileShredder->Passes();
  job.verify = fileShredder->Verify();
  job.paths = paths;
  std::wstring error;
  if (!SchedulePendingJob(job, ConsoleProgramPath(), error)) {
    message = fsutil::TranslateText(L"Nothing was scheduled: ") + error;
    return false;
  }
  message = fsutil::TranslateText(L"Scheduled: at your next sign-in, before most programs start, Tamberlock will destroy once:") +
            L"\r\n";
  for (const std::wstring& p : paths) message += p + L"\r\n";
  message += L"\r\n" + fsutil::TranslateText(L"To cancel it, choose File > Pending and remove job ") + job.id + L".";
  return true;
}

// The button is shown only when at least one survivor qualifies. The handler keeps its own copy of
// the paths but refers to the report, so it is meant to run only while that dialog is open.
void TMainWindow::OfferNextSignIn(dialogs::TReportDialog& report, const std::vector<TShredResult>& survivors) {
  const std::vector<std::wstring> paths = NextSignInCandidates(survivors);
  if (paths.empty()) return;
  report.nextSignInButton->SetVisible(true);
  report.nextSignInButton->SetOnClick([this, &report, paths](TComponent*) {
    std::wstring message;
    const bool scheduled = ScheduleAtNextSignIn(paths, message);
    // Once is enough: a second click would schedule the same paths twice.
    if (scheduled) report.nextSignInButton->SetEnabled(false);
    // The error icon is used only when scheduling failed; the message then carries the error text.
    dialogs::ShowMessageDialog(message, scheduled ? dialogs::mtInformation : dialogs::mtError,
                               dialogs::Buttons({dialogs::mbOK}), 0);
  });
}

void TMainWindow::OnPendingClick(TComponent*) {
  TPendingDialog dialog;
  ::SetWindowLongPtrW(dialog.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
  dialog.SetOnShow([&dialog](TComponent*) { ::SetForegroundWindow(dialog.Handle()); });
  dialog.ShowModal();
}

void TMainWindow::ShowPendingReports() {
  // With no reports the method returns before anything is shown; otherwise each job's block is
  // followed by a blank line.
  const std::vector<TPendingReport> reports = TakePendingReports();
  if (reports.empty()) return;
  std::wstring text;
  for (const TPendingReport& r : reports) text += PendingReportLines(r) + L"\r\n";
  // The main window is restored from the tray first, so the report's owner is visible.
  ShowFromTray(this);
  dialogs::TReportDialog report;
  ::SetWindowLongPtrW(report.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
  report.SetDesignClientSize(640, 300);
  report.titleLabel->SetCaption(fsutil::TranslateText(L"What the jobs scheduled for your sign-in did:"));
  report.reportText->SetVisible(true);
  report.reportText->SetText(text);
  // The report's own FormShow still runs before the dialog is pulled to the foreground.
  report.SetOnShow([&report](TComponent* s) {
    report.FormShow(s);
    ::SetForegroundWindow(report.Handle());
  });
  report.ShowModal();
}
