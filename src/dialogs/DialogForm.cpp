// TDialogForm: creation event, then the translation hook.
#include "dialogs/DialogForm.h"

#include "fsutil/FormHelpers.h"

namespace dialogs {

TDialogForm::TDialogForm(tk::TComponent* AOwner) : tk::TForm(AOwner) { SetPosition(tk::poScreenCenter); }

void TDialogForm::DoCreate() {
  tk::TForm::DoCreate();
  fsutil::TranslateForm(this);
}

}  // namespace dialogs
