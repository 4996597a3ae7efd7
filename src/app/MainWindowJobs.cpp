// Main window: the Start job and the Explorer job, one at a time; the Explorer question; the
// survivors' report and the elevation prompt.
#include "app/ConfirmDialog.h"
#include "app/InstanceMutex.h"
#include "app/SecurityLevels.h"
#include "app/ShellEntries.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/ReportDialog.h"
#include "engine/ShredHolders.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <system_error>

using namespace tk;

// What a job did to its entries: the engine's results, never a guess from what is on the disk.
struct TJobOutcome {
  std::vector<TListItem*> destroyed;      // leave the list
  std::vector<TShredResult> survivors;    // stay in the list, each with its reason
  int filesDestroyed = 0, foldersRemoved = 0;
  int notReached = 0;                     // left untouched by a cancel; they stay in the list
};

namespace {

bool DirectoryExistsAt(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TMainWindow::TRunAs& RunAsFunction() {
  static auto* f = new TMainWindow::TRunAs;
  return *f;
}

// One entry of a job, taken when the job starts.
struct TJobEntry {
  TListItem* item;
  std::wstring path;
  bool folder;
};

// The path names the same item as `gone`, or something inside it.
bool CoveredBy(const std::wstring& path, const std::wstring& gone) {
  auto strip = [](std::wstring p) {
    while (p.size() > 3 && p.back() == L'\\') p.pop_back();
    return p;
  };
  const std::wstring p = strip(path), g = strip(gone);
  if (p.size() < g.size() || _wcsnicmp(p.c_str(), g.c_str(), g.size()) != 0) return false;
  return p.size() == g.size() || p[g.size()] == L'\\' || g.back() == L'\\';
}

// Destroys the entries in order. A cancel stops the job there: the entry in hand is reported,
// and the entries after it are not touched.
void DestroyEntries(TShredder& engine, const std::vector<TJobEntry>& entries, bool silent, TJobOutcome& out) {
  std::vector<std::wstring> gone;
  // The progress window shows the whole job: every entry's bytes, times the passes.
  TShredProgress* progress = engine.Progress();
  struct TEntriesShown {
    TShredProgress* progress;
    ~TEntriesShown() {
      if (progress) progress->EndEntries();
    }
  } shown{progress};
  if (progress) {
    std::vector<std::wstring> paths;
    for (const TJobEntry& e : entries) paths.push_back(e.path);
    progress->BeginEntries(static_cast<int>(entries.size()), TotalSizeOf(paths) * std::max(engine.TotalPasses(), 1));
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const TJobEntry& e = entries[i];
    if (progress) progress->StartEntry(static_cast<int>(i), e.path);
    // A second entry for something already destroyed in this job went with it.
    if (std::any_of(gone.begin(), gone.end(), [&](const std::wstring& g) { return CoveredBy(e.path, g); })) {
      out.destroyed.push_back(e.item);
      continue;
    }
    // Files are overwritten whole, whatever "Delete Subfolder" says.
    TShredResult r = engine.DestroyTarget(e.path, false, silent, false);
    if (r.path.empty()) r.path = e.path;
    NameFileHolders(r);  // "in use by OUTLOOK.EXE (Microsoft Outlook)" where Windows can tell
    if (r.kind == TShredKind::Folder) {
      out.filesDestroyed += r.filesDestroyed;
      out.foldersRemoved += r.foldersRemoved;
    } else if (r.Destroyed()) {
      ++(e.folder ? out.foldersRemoved : out.filesDestroyed);
    }
    if (r.Destroyed()) {
      out.destroyed.push_back(e.item);
      gone.push_back(e.path);
      continue;
    }
    const bool cancelled = r.Cancelled();
    out.survivors.push_back(std::move(r));
    if (cancelled) {
      out.notReached = static_cast<int>(entries.size() - i - 1);
      return;
    }
  }
}

// "path: reason", and under a folder its own survivors, indented.
void AppendSurvivorLines(const TShredResult& r, const std::wstring& indent, std::wstring& text) {
  text += indent + r.path + L": " + DescribeShredResult(r) + L"\r\n";
  for (const TShredResult& inner : r.survivors) AppendSurvivorLines(inner, indent + L"    ", text);
}

using TTaskDialogIndirect = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Yes or No, No the default, with a "Don't ask me again" box; the standard box where there is
// no task dialog (it has no such box).
int AskYesNo(HWND owner, const std::wstring& text, bool& dontAskAgain) {
  dontAskAgain = false;
  const std::wstring title = fsutil::TranslateText(L"Confirm destruction");
  const std::wstring verification = fsutil::TranslateText(L"Don't ask me again");
  static HMODULE comctl = ::LoadLibraryW(L"COMCTL32.DLL");  // kept for the program's life
  auto taskDialog = comctl ? reinterpret_cast<TTaskDialogIndirect>(
                                 reinterpret_cast<void*>(::GetProcAddress(comctl, "TaskDialogIndirect")))
                           : nullptr;
  if (taskDialog) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = text.c_str();
    config.nDefaultButton = IDNO;
    config.pszVerificationText = verification.c_str();
    int pressed = 0;
    BOOL verified = FALSE;
    if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, &verified))) {
      dontAskAgain = verified != FALSE;
      return pressed;
    }
  }
  return ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

}  // namespace

std::wstring SecurityLevelName(const TComboBox& list, TShredMethod method) {
  int i = list.ItemIndex();
  for (int k = 0; i < 0 && k < 5; ++k)
    if (SecurityLevelMethod(k) == method) i = k;
  return fsutil::TranslateText(kSecurityLevelNames[i < 0 ? 0 : i]);
}

bool TMainWindow::ConfirmDestruction(const std::wstring& question, TCheckBox* askBox) {
  if (askBox && !askBox->Checked()) return true;
  bool dontAskAgain = false;
  if (AskYesNo(Handle(), question, dontAskAgain) != IDYES) return false;
  // Only a Yes is remembered: a remembered No would make the button do nothing for good.
  if (dontAskAgain && askBox && OptionsDialog) {
    askBox->SetChecked(false);
    OptionsDialog->SaveSettings();
  }
  return true;
}

std::wstring TMainWindow::ShredQuestion() const {
  size_t files = 0, folders = 0;
  std::vector<std::wstring> paths;
  for (int i = 0; i < shredList->Count(); ++i) {
    const TListItem* item = shredList->Items(i);
    const int group = item->GroupID();
    const bool folder = group == 0 || (group == -1 && DirectoryExistsAt(item->Caption()));
    ++(folder ? folders : files);
    paths.push_back(item->Caption());
  }
  std::wstring what;
  if (files > 0) what = fsutil::CountOf(files, L"file", L"files");
  if (folders > 0) what += (what.empty() ? L"" : L" and ") + fsutil::CountOf(folders, L"folder", L"folders");
  return fsutil::TranslateText(L"Destroy ") + what + L" (" + fsutil::FormatBytes(TotalSizeOf(paths)) + L")" +
         fsutil::TranslateText(L" with ") + SecurityLevelName(*fileSecurityLevelList, fileShredder->Method()) +
         fsutil::TranslateText(L"? This cannot be undone.");
}

void TMainWindow::OnFileSecurityLevelChange(TComponent*) {
  const int i = fileSecurityLevelList->ItemIndex();
  if (i < 0) return;
  fileShredder->SetMethod(SecurityLevelMethod(i));
  if (OptionsDialog) OptionsDialog->fileSecurityLevelList->SetItemIndex(i);
}

void TMainWindow::RunJob(std::function<void()> job) {
  // A job asked for while another runs (the engine keeps the window responsive) waits its turn.
  if (FJobRunning) {
    FPendingJobs.push_back(std::move(job));
    return;
  }
  FJobRunning = true;
  struct Done {
    TMainWindow* form;
    ~Done() { form->FJobRunning = false; }
  } done{this};
  ++FJobsRun;
  job();
  while (!FPendingJobs.empty()) {
    auto next = std::move(FPendingJobs.front());
    FPendingJobs.erase(FPendingJobs.begin());
    ++FJobsRun;
    next();
  }
  FJobRunning = false;
  if (FRefreshPending) {
    FRefreshPending = false;
    RefreshDriveList();
  }
}

void TMainWindow::StartShredJob(TComponent*) {
  if (shredList->Count() > 0 && !ConfirmDestruction(ShredQuestion(), OptionsDialog ? OptionsDialog->askBeforeShredding : nullptr))
    return;
  RunJob([this] { ShredJob(); });
}

void TMainWindow::ForgetEntries(const std::vector<TListItem*>& items) {
  auto drop = [&items](std::vector<TListItem*>& from) {
    std::erase_if(from, [&items](TListItem* i) { return std::find(items.begin(), items.end(), i) != items.end(); });
  };
  const size_t asked = FAskedEntries.size();
  drop(FHandedOverEntries);
  drop(FAskedEntries);
  if (FAskedEntries.size() != asked) RefreshQuestion();
}

void TMainWindow::RemoveEntries(const std::vector<TListItem*>& items) {
  ForgetEntries(items);
  for (TListItem* item : items) {
    const int index = item->Index();
    if (index >= 0) shredList->Delete(index);
  }
}

int TMainWindow::CountGroupEntries(int groupId) const {
  int n = 0;
  for (int i = 0; i < shredList->Count(); ++i)
    if (shredList->Items(i)->GroupID() == groupId) ++n;
  return n;
}

// --- The Explorer question ------------------------------------------------------------------

void TMainWindow::RefreshQuestion() {
  if (!ConfirmDialog || !ConfirmDialog->Visible()) return;
  if (FAskedEntries.empty()) {
    ConfirmDialog->Hide();
    return;
  }
  std::vector<std::wstring> paths;
  for (TListItem* item : FAskedEntries) paths.push_back(item->Caption());
  ConfirmDialog->SetPaths(paths);
}

void TMainWindow::AskAboutHandedOverEntries() {
  // Paths that arrive while the question is open join it; it names them before "&Yes" can
  // destroy them.
  if (!ConfirmDialog->Visible()) FAskedEntries.clear();
  FAskedEntries.insert(FAskedEntries.end(), FHandedOverEntries.begin(), FHandedOverEntries.end());
  FHandedOverEntries.clear();
  if (FAskedEntries.empty()) return;  // a job took them meanwhile: nothing to ask
  std::vector<std::wstring> paths;
  for (TListItem* item : FAskedEntries) paths.push_back(item->Caption());
  ConfirmDialog->SetPaths(paths);
  ConfirmDialog->Show();
}

void TMainWindow::SetQuestionAside() {
  FAskedEntries.clear();
  ConfirmDialog->Hide();
}

void TMainWindow::RunConfirmedJob() {
  std::vector<TListItem*> asked = std::move(FAskedEntries);
  FAskedEntries.clear();
  ConfirmDialog->Hide();
  RunJob([this, asked] { ConfirmedJob(asked); });
}

void TMainWindow::DeclineAskedEntries() {
  // Declined entries leave the list, so that a later "Start" cannot destroy them by surprise.
  std::vector<TListItem*> declined = std::move(FAskedEntries);
  FAskedEntries.clear();
  HideToTray();
  ConfirmDialog->Hide();
  RemoveEntries(declined);
}

// --- The jobs -------------------------------------------------------------------------------

void TMainWindow::ShredJob() {
  OnFileSecurityLevelChange(this);
  // The entries of this job; entries added while it runs wait for the next one. The job takes
  // them from any open question too: it cannot name what is gone.
  std::vector<TJobEntry> files, folders;
  std::vector<TListItem*> taken;
  for (int i = 0; i < shredList->Count(); ++i) {
    TListItem* item = shredList->Items(i);
    const int group = item->GroupID();
    const bool folder = group == 0 || (group == -1 && DirectoryExistsAt(item->Caption()));
    (folder ? folders : files).push_back({item, item->Caption(), folder});
    taken.push_back(item);
  }
  ForgetEntries(taken);
  std::vector<TJobEntry> entries = std::move(files);  // files first, then folders
  entries.insert(entries.end(), folders.begin(), folders.end());
  TJobOutcome outcome;
  {
    TShredJob job{*fileShredder};
    DestroyEntries(*fileShredder, entries, OptionsDialog->shredSilently->Checked(), outcome);
  }
  FinishJob(outcome, true);
}

void TMainWindow::ConfirmedJob(const std::vector<TListItem*>& asked) {
  OnFileSecurityLevelChange(this);
  // Exactly the entries the question named that are still listed, in list order.
  std::vector<TJobEntry> entries;
  for (int i = 0; i < shredList->Count(); ++i) {
    TListItem* item = shredList->Items(i);
    if (std::find(asked.begin(), asked.end(), item) == asked.end()) continue;
    entries.push_back({item, item->Caption(), item->GroupID() == 0 || DirectoryExistsAt(item->Caption())});
  }
  TJobOutcome outcome;
  {
    TShredJob job{*fileShredder};
    DestroyEntries(*fileShredder, entries, OptionsDialog->shredSilently->Checked(), outcome);
  }
  FinishJob(outcome, false);
}

void TMainWindow::FinishJob(const TJobOutcome& outcome, bool startJob) {
  const std::wstring counts = L"(" + std::to_wstring(outcome.filesDestroyed) + L")" + L" Files Deleted  " + L"(" +
                              std::to_wstring(outcome.foldersRemoved) + L")" + L" Folders Deleted";
  if (startJob) statusBar->SetSimpleText(L"Successfuly Erased....    " + counts);
  RemoveEntries(outcome.destroyed);
  if (Application().Terminated()) return;  // the program is ending: no report, no question
  if (!outcome.survivors.empty()) {
    // Hiding waits for the report: the user reads it with the survivors in the list.
    ReportSurvivors(outcome);
    if (OfferElevation(outcome.survivors)) return;
  }
  if (startJob && OptionsDialog->balloonWhenFinished->Checked()) {
    std::wstring text = fsutil::TranslateText(L"The operation completed.");
    if (!outcome.survivors.empty()) {
      // What survived first: a balloon may cut its lines short.
      text = fsutil::CountOf(outcome.survivors.size(), L"item was", L"items were") +
             fsutil::TranslateText(L" not destroyed.");
      if (outcome.notReached > 0)
        text += L" " + fsutil::CountOf(outcome.notReached, L"entry was", L"entries were") +
                fsutil::TranslateText(L" not reached.");
      text += L"\r\n" + counts;
    }
    trayIcon->SetBalloonHint(text);
    trayIcon->ShowBalloonHint();
  }
  if (!startJob)
    HideToTray();
  else if (OptionsDialog->exitWhenFinished->Checked() && outcome.survivors.empty() && FPendingJobs.empty())
    OnExitClick(this);  // as File > Exit; with survivors the program stays, with them listed
}

void TMainWindow::ReportSurvivors(const TJobOutcome& outcome) {
  ShowFromTray(this);
  std::wstring text;
  for (const TShredResult& r : outcome.survivors) AppendSurvivorLines(r, L"", text);
  if (outcome.notReached > 0)
    text += L"\r\n" + fsutil::TranslateText(L"The job was cancelled: ") +
            fsutil::CountOf(outcome.notReached, L"entry was", L"entries were") +
            fsutil::TranslateText(L" not reached and stay in the list untouched.") + L"\r\n";
  dialogs::TReportDialog report;
  // Owned by the main window: it stays above it, and the window waits for it.
  ::SetWindowLongPtrW(report.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
  report.SetDesignClientSize(640, 300);
  report.titleLabel->SetCaption(fsutil::TranslateText(L"The following items were not destroyed; they stay in the list:"));
  report.reportText->SetVisible(true);
  report.reportText->SetText(text);
  OfferNextSignIn(report, outcome.survivors);
  report.SetOnShow([&report](TComponent* s) {
    report.FormShow(s);
    // Forms show without activation: the report takes the keyboard, or Enter and Escape
    // would go to the disabled main window.
    ::SetForegroundWindow(report.Handle());
  });
  report.ShowModal();
}

std::vector<std::wstring> ElevationCandidates(const std::vector<TShredResult>& survivors) {
  std::vector<std::wstring> paths;
  for (const TShredResult& r : survivors)
    if (FailedForRights(r)) paths.push_back(r.path);
  return paths;
}

bool TMainWindow::OfferElevation(const std::vector<TShredResult>& survivors) {
  // Only what access was denied to might fare better elevated, and only that goes along.
  const std::vector<std::wstring> denied = ElevationCandidates(survivors);
  for (const std::wstring& path : denied)
    if (AskForElevation(path)) return RelaunchElevated(denied);
  return false;
}

bool TMainWindow::AskForElevation(const std::wstring& path) {
  const std::wstring text = fsutil::TranslateText(L"Unable to Delete ") + path +
                            fsutil::TranslateText(L" You will need to provide administrator permission. if you want run "
                                               L"with administrator privilege? ");
  if (dialogs::ShowMessageDialog(text, dialogs::mtCustom, dialogs::Buttons({dialogs::mbYes, dialogs::mbCancel}), 0) != IDYES) return false;
  dialogs::ShowMessageDialog(fsutil::TranslateText(L"You will need to provide administrator permission.!"), dialogs::mtCustom,
                         dialogs::Buttons({dialogs::mbOK}), 0);
  return true;
}

void TMainWindow::SetShellRunAsFunction(TRunAs f) { RunAsFunction() = std::move(f); }

void TMainWindow::ShellRunAs(const std::wstring& file, const std::wstring& parameters, HWND owner) {
  if (RunAsFunction()) {
    RunAsFunction()(file, parameters);
    return;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) {
    const DWORD code = ::GetLastError();
    throw std::system_error(static_cast<int>(code), std::system_category());
  }
}

bool TMainWindow::RelaunchElevated(const std::vector<std::wstring>& paths) {
  std::wstring parameters;
  for (const auto& p : paths) parameters += (parameters.empty() ? L"\"" : L" \"") + p + L"\"";
  // The new instance must get through the gate while this one still runs.
  ReleaseInstanceMutex();
  try {
    ShellRunAs(ProgramPath(), parameters, nullptr);
  } catch (const std::exception& e) {
    ReacquireInstanceMutex();
    Application().HandleException(e);
    return false;
  }
  Application().Terminate();
  return true;
}
