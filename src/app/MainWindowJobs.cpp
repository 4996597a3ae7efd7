// Main window: the Start job and the context-menu job, one at a time, and the elevation prompt.
#include "app/InstanceMutex.h"
#include "app/SecurityLevels.h"
#include "app/ShellEntries.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"

#include <shellapi.h>

#include <system_error>

using namespace tk;

namespace {

bool FileExistsAt(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExistsAt(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExistsAt(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TMainWindow::TRunAs& RunAsFunction() {
  static auto* f = new TMainWindow::TRunAs;
  return *f;
}

// One entry of a job, taken when the job starts.
struct TJobEntry {
  TListItem* item;
  std::wstring path;
  int group;
};

}  // namespace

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

void TMainWindow::StartShredJob(TComponent*) { RunJob([this] { ShredJob(); }); }

void TMainWindow::RunConfirmedJob() { RunJob([this] { ConfirmedJob(); }); }

void TMainWindow::RemoveEntries(const std::vector<TListItem*>& items) {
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

bool TMainWindow::AskForElevation(const std::wstring& path) {
  fileShredder->HideProgressWindow();  // the question, not the last file's progress
  const std::wstring text = fsutil::TranslateText(L"Unable to Delete ") + path +
                            fsutil::TranslateText(L" You will need to provide administrator permission. if you want run "
                                               L"with administrator privilege? ");
  if (dialogs::ShowMessageDialog(text, dialogs::mtCustom, dialogs::Buttons({dialogs::mbYes, dialogs::mbCancel}), 0) != IDYES) return false;
  dialogs::ShowMessageDialog(fsutil::TranslateText(L"You will need to provide administrator permission.!"), dialogs::mtCustom,
                         dialogs::Buttons({dialogs::mbOK}), 0);
  return true;
}

void TMainWindow::ShredJob() {
  OnFileSecurityLevelChange(this);
  TShredJob job{*fileShredder};
  // The entries of this job; entries added while it runs wait for the next one.
  std::vector<TJobEntry> entries;
  for (int i = 0; i < shredList->Count(); ++i)
    entries.push_back({shredList->Items(i), shredList->Items(i)->Caption(), shredList->Items(i)->GroupID()});
  auto inFolderPass = [](const TJobEntry& e) {
    return e.group == 0 || (e.group == -1 && DirectoryExistsAt(e.path));
  };
  bool relaunch = false;
  int filesDeleted = 0, foldersDeleted = 0;
  auto destroy = [&](const TJobEntry& e, bool folder) {
    // Files are overwritten whole, whatever "Delete Subfolder" says.
    fileShredder->DestroyFileOrDir(e.path, false, OptionsDialog->shredSilently->Checked(), false);
    const bool survived = folder ? DirectoryExistsAt(e.path) : FileExistsAt(e.path);
    if (survived && !relaunch) relaunch = AskForElevation(e.path);
    if (!PathExistsAt(e.path)) ++(folder ? foldersDeleted : filesDeleted);
  };
  std::vector<TJobEntry> folderPass;
  for (const TJobEntry& e : entries) {
    if (inFolderPass(e))
      folderPass.push_back(e);
    else
      destroy(e, false);
  }
  for (const TJobEntry& e : folderPass) destroy(e, true);

  statusBar->SetSimpleText(L"Successfuly Erased....    (" + std::to_wstring(filesDeleted) + L")" +
                            L" Files Deleted  " + L"(" + std::to_wstring(foldersDeleted) + L")" + L" Folders Deleted");
  if (relaunch) {
    std::vector<std::wstring> survivors;
    for (const TJobEntry& e : entries)
      if (PathExistsAt(e.path)) survivors.push_back(e.path);
    // A restart that did not happen loses nothing: the list stays as it is.
    if (RelaunchElevated(survivors)) return;
  } else {
    std::vector<TListItem*> processed;
    for (const TJobEntry& e : entries) processed.push_back(e.item);
    RemoveEntries(processed);
  }
  if (OptionsDialog->balloonWhenFinished->Checked()) {
    trayIcon->SetBalloonHint(fsutil::TranslateText(L"The operation completed."));
    trayIcon->ShowBalloonHint();
  }
  if (OptionsDialog->exitWhenFinished->Checked()) Close();
}

void TMainWindow::ConfirmedJob() {
  OnFileSecurityLevelChange(this);
  TShredJob job{*fileShredder};
  std::vector<TListItem*> processed;
  std::vector<std::wstring> paths;
  for (int i = 0; i < shredList->Count(); ++i) {
    processed.push_back(shredList->Items(i));
    paths.push_back(shredList->Items(i)->Caption());
  }
  for (const auto& path : paths)
    fileShredder->DestroyFileOrDir(path, false, OptionsDialog->shredSilently->Checked(), false);
  HideToTray();
  RemoveEntries(processed);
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
