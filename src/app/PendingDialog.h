// TPendingDialog: File > Pending: the jobs waiting for the next sign-in, and removing them.
#pragma once

#include "dialogs/DialogForm.h"
#include "engine/PendingJobs.h"
#include "toolkit/StdCtrls.h"

#include <string>
#include <vector>

class TPendingDialog : public dialogs::TDialogForm {
 public:
  explicit TPendingDialog(tk::TComponent* AOwner = nullptr);
  std::wstring ClassName() const override { return L"TPendingDialog"; }

  tk::TLabel* headingLabel;
  tk::TListBox* jobList;
  tk::TButton *removeButton, *closeButton;

  // Lists the pending jobs again.
  void RefreshJobs();
  // Cancels the selected job (its RunOnce value and its job file); says why when it cannot.
  void RemoveSelectedJob();
  const std::vector<TPendingListing>& Jobs() const { return FJobs; }

  // One line of the list: "<id>: 2 items, zeros: C:\a.txt, C:\b.txt".
  static std::wstring JobLine(const TPendingListing& job);

 private:
  std::vector<TPendingListing> FJobs;
};
