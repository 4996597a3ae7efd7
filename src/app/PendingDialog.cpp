// TPendingDialog: the list of jobs for the next sign-in, with Remove.
#include "app/PendingDialog.h"

#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"

using namespace tk;

// The list is anchored on all four sides, so it grows with the sizeable window. Close is both the
// default and the cancel button, so Enter and Esc close the dialog with mrOk. RefreshJobs fills
// the list once DoCreate has run.
TPendingDialog::TPendingDialog(TComponent* AOwner) : TDialogForm(AOwner) {
  SetCaption(fsutil::TranslateText(L"Pending"));
  SetBorderStyle(bsSizeable);
  SetDesignClientSize(560, 300);
  headingLabel = new TLabel(this, this);
  headingLabel->SetName(L"lblPending");
  headingLabel->SetDesignBounds(8, 6, 544, 13);
  headingLabel->SetCaption(fsutil::TranslateText(
      L"These jobs run once, at your next sign-in. Remove a job to cancel it; nothing of it is destroyed."));
  jobList = new TListBox(this, this);
  jobList->SetName(L"lbPending");
  jobList->SetDesignBounds(8, 26, 544, 232);
  jobList->SetAnchors(akLeft | akTop | akRight | akBottom);
  removeButton = new TButton(this, this, fsutil::TranslateText(L"&Remove"));
  removeButton->SetName(L"pbRemove");
  removeButton->SetDesignBounds(8, 267, 90, 25);
  removeButton->SetAnchors(akLeft | akBottom);
  removeButton->SetOnClick([this](TComponent*) { RemoveSelectedJob(); });
  closeButton = new TButton(this, this, fsutil::TranslateText(L"Close"));
  closeButton->SetName(L"pbClose");
  closeButton->SetDesignBounds(477, 267, 75, 25);
  closeButton->SetAnchors(akRight | akBottom);
  closeButton->SetDefault(true);
  closeButton->SetCancel(true);
  closeButton->SetModalResult(mrOk);
  DoCreate();
  RefreshJobs();
}

// For example, an unregistered job J1 with two paths gives "J1: (not registered, will not run) 2
// items, <level>: a, b". An unreadable job stops right after its note.
std::wstring TPendingDialog::JobLine(const TPendingListing& job) {
  std::wstring line = job.id + L": ";
  if (!job.registered) line += fsutil::TranslateText(L"(not registered, will not run) ");
  if (!job.readable) return line + fsutil::TranslateText(L"its job file is missing or not valid");
  const size_t n = job.job.paths.size();
  line += std::to_wstring(n) + (n == 1 ? L" item, " : L" items, ") + PendingLevelName(job.job.method) + L": ";
  for (size_t i = 0; i < n; ++i) line += (i ? L", " : L"") + job.job.paths[i];
  return line;
}

void TPendingDialog::RefreshJobs() {
  FJobs = ListPendingJobs();
  jobList->ClearItems();
  for (const TPendingListing& job : FJobs) jobList->AddItem(JobLine(job));
  if (FJobs.empty()) jobList->AddItem(fsutil::TranslateText(L"No job is waiting for the next sign-in."));
  // The placeholder row appears only when FJobs is empty, so each list row index matches its FJobs
  // index. No row is selected then, and Remove is disabled.
  jobList->SetItemIndex(FJobs.empty() ? -1 : 0);
  removeButton->SetEnabled(!FJobs.empty());
}

void TPendingDialog::RemoveSelectedJob() {
  const int i = jobList->ItemIndex();
  // This guard skips the case where nothing is selected, as with the placeholder row.
  if (i < 0 || i >= static_cast<int>(FJobs.size())) return;
  std::wstring error;
  if (!CancelPendingJob(FJobs[static_cast<size_t>(i)].id, error))
    dialogs::ShowMessageDialog(fsutil::TranslateText(L"The job could not be removed completely: ") + error,
                               dialogs::mtError, dialogs::Buttons({dialogs::mbOK}), 0);
  // The list is refreshed even after a failure, so it shows whatever removal did happen.
  RefreshJobs();
}
