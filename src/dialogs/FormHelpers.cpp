// Form helpers.
#include "dialogs/FormHelpers.h"

#include "toolkit/StdCtrls.h"

namespace dialogs {

// The body is empty, so a form passes through unchanged.
void TranslateForm(tk::TForm*) {}

void ClearPanel(tk::TPanel* panel) {
  panel->SetCaption(std::wstring());
  panel->SetBevelInner(tk::bvNone);
  panel->SetBevelOuter(tk::bvNone);
}

}  // namespace dialogs
