// Options dialog: preferences, start-up and context-menu entries, default security levels.
#pragma once

#include "settings/SettingsFile.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <memory>

class TOptionsDialog : public tk::TForm {
 public:
  explicit TOptionsDialog(tk::TComponent* AOwner);
  std::wstring ClassName() const override { return L"TOptionsDialog"; }

  tk::TPageControl* pages;
  tk::TTabSheet *generalPage, *fileShredderPage, *aboutPage;
  tk::TCheckBox *loadAtStartup, *minimizeAtStartup, *balloonWhenFinished, *fileContextMenu, *folderContextMenu;
  // "Wipe free space with Tamberlock" on drives in Explorer.
  tk::TCheckBox* driveContextMenu;
  tk::TComboBox* fileSecurityLevelList;
  tk::TCheckBox *reduceMemoryUsage, *deleteSubfolders, *shredSilently, *exitWhenFinished;
  // Cleared by "Don't ask me again" in the question before a Start job or a drive wipe.
  tk::TCheckBox *askBeforeShredding, *askBeforeWiping;
  tk::TComboBox* driveSecurityLevelList;
  tk::TCheckBox *wipeMftFreeSpace, *wipeFatFreeSpace;
  tk::TButton *okButton, *cancelButton;

  void FormCreate(tk::TComponent* Sender);
  void FormCloseQuery(tk::TComponent* Sender, bool& CanClose);
  // Writes every control of the dialog to the settings file.
  void SaveSettings() { FStore->Transfer(stSave); }
  void OnLoadAtStartupClick(tk::TComponent* Sender);
  void OnFileContextMenuClick(tk::TComponent* Sender);
  void OnFolderContextMenuClick(tk::TComponent* Sender);
  void OnDriveContextMenuClick(tk::TComponent* Sender);
  void ShowPrivilegeBalloon(const std::wstring& balloon);
  void OnFileSecurityLevelChange(tk::TComponent* Sender);
  void OnDriveSecurityLevelChange(tk::TComponent* Sender);

 private:
  std::unique_ptr<TSettingsFile> FStore;
};

extern TOptionsDialog* OptionsDialog;
