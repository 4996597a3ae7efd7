// TSettingsFile: the component walk and the class tests that decide what is stored.
#include "settings/SettingsFile.h"

#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <shlobj.h>

std::wstring SpecialFolderPath(int folder) {
  // The buffer exceeds the MAX_PATH characters SHGetFolderPathW may write, and its last character
  // is forced to a terminator.
  wchar_t buffer[262] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, folder, nullptr, 0, buffer))) return {};
  buffer[261] = L'\0';
  return buffer;
}

// The argument is ignored; if the folder lookup fails, the name begins with the bare backslash.
TSettingsFile::TSettingsFile(const std::wstring&)
    : filename(SpecialFolderPath(CSIDL_LOCAL_APPDATA) + L"\\Tamberlock\\settings.ini"),
      config(std::make_unique<TIniAccessor>(filename)) {}

void TSettingsFile::Transfer(TSettingsTransfer Command) {
  // Without SetForm there is nothing to walk, so both load and save do nothing.
  if (!form) return;
  // The form's name is the section and each component's name its key, so renaming either loses the
  // values stored before.
  const std::wstring section = form->Name();
  const bool load = Command == stLoad;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    tk::TComponent* c = form->Components(i);
    const std::wstring key = c->Name();
    // A class whose name appears anywhere in the exclusion text is skipped before any type test.
    if (excludedClasses.find(c->ClassName()) != std::wstring::npos) continue;
    if (auto* edit = dynamic_cast<tk::TEdit*>(c)) {
      if (edit->PasswordChar() != 0) {
        // A password is never kept on disk.
        if (load) edit->SetText(std::wstring());
        else config->WriteString(section, key, std::wstring());
      } else if (load) {
        // The control's current text is the default, so a missing key leaves it unchanged.
        edit->SetText(config->ReadString(section, key, edit->Text()));
      } else {
        config->WriteString(section, key, edit->Text());
      }
    } else if (auto* label = dynamic_cast<tk::TLabel*>(c)) {
      if (load) label->SetCaption(config->ReadString(section, key, label->Caption()));
      else config->WriteString(section, key, label->Caption());
    } else if (auto* box = dynamic_cast<tk::TCheckBox*>(c)) {  // radio buttons too
      if (load) box->SetChecked(config->ReadBool(section, key, box->Checked()));
      else config->WriteBool(section, key, box->Checked());
    } else if (auto* combo = dynamic_cast<tk::TComboBox*>(c)) {
      // The current selection is the default, so a missing or unparsable value keeps it.
      if (load) combo->SetItemIndex(config->ReadInteger(section, key, combo->ItemIndex()));
      else config->WriteInteger(section, key, combo->ItemIndex());
    }
  }
}
