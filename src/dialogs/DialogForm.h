// TDialogForm: the base of the library's forms; centred, translated right after creation.
#pragma once

#include "toolkit/Forms.h"

namespace dialogs {

class TDialogForm : public tk::TForm {
 public:
  explicit TDialogForm(tk::TComponent* AOwner = nullptr);
  std::wstring ClassName() const override { return L"TDialogForm"; }

 protected:
  void DoCreate() override;
};

}  // namespace dialogs
