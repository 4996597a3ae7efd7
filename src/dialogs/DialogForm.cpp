// TDialogForm: creation event, then the translation hook.
#include "dialogs/DialogForm.h"

#include "dialogs/FormHelpers.h"

namespace dialogs {

TDialogForm::TDialogForm(tk::TComponent* AOwner) : tk::TForm(AOwner) { SetPosition(tk::poScreenCenter); }

void TDialogForm::DoCreate() {
  tk::TForm::DoCreate();
  TranslateForm(this);
}

}  // namespace dialogs
