// Helpers every form of the dialogs passes through: translation and plain panels.
#pragma once


namespace tk {
class TPanel;
class TForm;
}  // namespace tk

namespace dialogs {

// Every form of the library passes through here right after its creation event.
void TranslateForm(tk::TForm* form);

// Turns a panel into an invisible container: no caption, no bevels.
void ClearPanel(tk::TPanel* panel);

}  // namespace dialogs
