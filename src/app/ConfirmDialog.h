// Confirmation dialog shown for paths handed over from Explorer: "&Yes" destroys the list.
#pragma once

#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

class TConfirmDialog : public tk::TForm {
 public:
  explicit TConfirmDialog(tk::TComponent* AOwner);
  std::wstring ClassName() const override { return L"TConfirmDialog"; }

  tk::TLabel* questionLabel;
  tk::TButton *yesButton, *noButton;

  void FormShow(tk::TComponent* Sender);
  void OnYesClick(tk::TComponent* Sender);
  void OnNoClick(tk::TComponent* Sender);
};

extern TConfirmDialog* ConfirmDialog;
