// TReportDialog: the modal "Report" window: a heading above a list of files, and OK.
#pragma once

#include "dialogs/DialogForm.h"
#include "toolkit/StdCtrls.h"

namespace dialogs {

class TReportDialog : public TDialogForm {
 public:
  explicit TReportDialog(tk::TComponent* AOwner = nullptr);
  std::wstring ClassName() const override { return L"TReportDialog"; }

  tk::TLabel* titleLabel;
  tk::TPanel* placeholderPanel;
  tk::TListBox* fileList;
  tk::TRichEdit* reportText;
  tk::TButton* okButton;
  // "Shred at next sign-in": hidden unless a caller offers it and handles its click.
  tk::TButton* nextSignInButton;

  // Each showing turns every listed path into its long form (empty when it no longer exists).
  void FormShow(tk::TComponent* Sender);
};

}  // namespace dialogs
