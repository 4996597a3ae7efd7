// Options dialog: layout, shell-entry check boxes, mirrored security lists, saved on close.
#include "app/OptionsDialog.h"

#include "app/SecurityLevels.h"
#include "app/ShellEntries.h"
#include "app/MainWindow.h"
#include "fsutil/Text.h"
#include "toolkit/ExtCtrls.h"

using namespace tk;

// Global instance pointer; it starts null, and code that may run before the dialog exists tests it
// before use.
TOptionsDialog* OptionsDialog = nullptr;

namespace {

// A bold, translated label, 13 units high, with a design width of zero.
TLabel* Heading(TComponent* owner, TWinControl* parent, const wchar_t* text, int left, int top) {
  auto* l = new TLabel(owner, parent);
  l->SetDesignBounds(left, top, 0, 13);
  l->SetFontStyle(true, false);
  l->SetCaption(fsutil::TranslateText(text));
  return l;
}

// Every box gets the same 416 by 19 size. The checked argument is only the design default;
// FormCreate later loads the saved state over it.
TCheckBox* Box(TComponent* owner, TWinControl* parent, const wchar_t* name, const wchar_t* caption, int left,
               int top, bool checked) {
  auto* b = new TCheckBox(owner, parent, fsutil::TranslateText(caption));
  b->SetName(name);
  b->SetDesignBounds(left, top, 416, 19);
  b->SetChecked(checked);
  return b;
}

// The label and drop-down sit at fixed positions, so each page holds at most one such list. It is
// filled from kSecurityLevelNames and starts showing the first name.
TComboBox* LevelList(TComponent* owner, TWinControl* parent, const wchar_t* name) {
  auto* label = new TLabel(owner, parent);
  label->SetDesignBounds(16, 40, 0, 13);
  label->SetCaption(fsutil::TranslateText(L"Security level:"));
  auto* c = new TComboBox(owner, parent, csDropDown);
  c->SetName(name);
  c->SetDesignBounds(120, 36, 240, 21);
  for (const wchar_t* item : kSecurityLevelNames) c->AddItem(item);
  c->SetText(kSecurityLevelNames[0]);
  return c;
}

}  // namespace

// Controls are built first, with their design defaults. Handlers are attached after that, and
// DoCreate comes last, so the settings load in FormCreate sees the complete form.
TOptionsDialog::TOptionsDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(L"Options");
  SetCaption(fsutil::TranslateText(L"Options"));
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poOwnerFormCenter);
  SetDesignClientSize(468, 300);

  pages = new TPageControl(this, this);
  pages->SetDesignBounds(8, 8, 452, 250);
  generalPage = new TTabSheet(this, pages, fsutil::TranslateText(L"General"));
  fileShredderPage = new TTabSheet(this, pages, fsutil::TranslateText(L"File Sheredder"));
  // The third tab, though stored in aboutPage, carries the drive-wipe settings.
  aboutPage = new TTabSheet(this, pages, fsutil::TranslateText(L"Drive Wipper"));

  Heading(this, generalPage, L"General", 12, 10);
  loadAtStartup = Box(this, generalPage, L"CheckBox6", L"Load at Windows startup", 20, 30, true);
  minimizeAtStartup = Box(this, generalPage, L"CheckBox9", L"Minimize to system tray when program starts up", 20, 52, true);
  balloonWhenFinished = Box(this, generalPage, L"CheckBox10", L"Show Balloontip Message When Finished", 20, 74, true);
  Heading(this, generalPage, L"Windows Shell context menu", 12, 108);
  fileContextMenu = Box(this, generalPage, L"CheckBox7", L"Add Tamberlock option to File Windows Explorer context menu", 20,
                  128, true);
  folderContextMenu = Box(this, generalPage, L"CheckBox8", L"Add Tamberlock option to Folder Windows Explorer context menu", 20,
                  150, true);
  driveContextMenu = Box(this, generalPage, L"DriveContextMenu",
                         L"Add \"Wipe free space with Tamberlock\" to the Explorer menu of drives", 20, 172, true);

  Heading(this, fileShredderPage, L"File Shredder", 12, 10);
  fileSecurityLevelList = LevelList(this, fileShredderPage, L"ComboBox1");
  Heading(this, fileShredderPage, L"General", 12, 76);
  reduceMemoryUsage = Box(this, fileShredderPage, L"CheckBox2", L"Reduce memory usage", 20, 96, true);
  deleteSubfolders = Box(this, fileShredderPage, L"CheckBox3", L"Delete Subfolder", 20, 118, true);
  shredSilently = Box(this, fileShredderPage, L"ckSilentDestroyFileDir", L"Silent Mode", 20, 140, false);
  exitWhenFinished = Box(this, fileShredderPage, L"CheckBox4", L"Exit when finished", 20, 162, false);
  askBeforeShredding = Box(this, fileShredderPage, L"AskBeforeShredding", L"Ask before destroying files and folders", 20,
                           184, true);

  Heading(this, aboutPage, L"Drive Wipper", 12, 10);
  driveSecurityLevelList = LevelList(this, aboutPage, L"ComboBox3");
  Heading(this, aboutPage, L"General", 12, 76);
  wipeMftFreeSpace = Box(this, aboutPage, L"CheckBox1", L"Wipe MFT Free Space", 20, 96, true);
  wipeFatFreeSpace = Box(this, aboutPage, L"CheckBox5", L"Wipe FAT Free Space", 20, 118, true);
  askBeforeWiping = Box(this, aboutPage, L"AskBeforeWiping", L"Ask before wiping the free space of drives", 20, 140, true);

  okButton = new TButton(this, this, fsutil::TranslateText(L"OK"));
  okButton->SetName(L"okButton");
  okButton->SetDesignBounds(304, 268, 75, 25);
  okButton->SetDefault(true);
  // OK and Cancel both only close the form, so either one passes through FormCloseQuery and saves
  // the current state of the controls.
  okButton->SetOnClick([this](TComponent*) { Close(); });
  cancelButton = new TButton(this, this, fsutil::TranslateText(L"Cancel"));
  cancelButton->SetName(L"cancelButton");
  cancelButton->SetDesignBounds(385, 268, 75, 25);
  cancelButton->SetCancel(true);
  cancelButton->SetOnClick([this](TComponent*) { Close(); });

  // The handlers are attached once the design state is set: only a load that changes a box runs them.
  loadAtStartup->SetOnClick([this](TComponent* s) { OnLoadAtStartupClick(s); });
  fileContextMenu->SetOnClick([this](TComponent* s) { OnFileContextMenuClick(s); });
  folderContextMenu->SetOnClick([this](TComponent* s) { OnFolderContextMenuClick(s); });
  driveContextMenu->SetOnClick([this](TComponent* s) { OnDriveContextMenuClick(s); });
  // Entering the box, not clicking it, shows the balloon through the main window's tray icon.
  loadAtStartup->SetOnEnter([this](TComponent*) {
    ShowPrivilegeBalloon(L"Tamberlock Windows startup requires administrator privileges");
  });
  // One text is shared by the file and folder boxes; the drive box has no enter handler.
  const wchar_t* contextBalloon =
      L"Tamberlock option to Folder Windows Explorer context menu requires administrator privileges";
  fileContextMenu->SetOnEnter([this, contextBalloon](TComponent*) { ShowPrivilegeBalloon(contextBalloon); });
  folderContextMenu->SetOnEnter([this, contextBalloon](TComponent*) { ShowPrivilegeBalloon(contextBalloon); });
  // Each level list mirrors its choice into the matching list of the main window.
  fileSecurityLevelList->SetOnChange([this](TComponent* s) { OnFileSecurityLevelChange(s); });
  driveSecurityLevelList->SetOnChange([this](TComponent* s) { OnDriveSecurityLevelChange(s); });
  SetOnCloseQuery([this](TComponent* s, bool& can) { FormCloseQuery(s, can); });
  SetOnCreate([this](TComponent* s) { FormCreate(s); });
  // DoCreate fires OnCreate, which runs FormCreate and loads the stored settings.
  DoCreate();
}

// The store is bound to this form before the load, so the transfer reads into its controls.
void TOptionsDialog::FormCreate(TComponent*) {
  FStore = std::make_unique<TSettingsFile>(L"");
  FStore->SetForm(this);
  FStore->Transfer(stLoad);
}

// Saves on every close and never refuses it.
void TOptionsDialog::FormCloseQuery(TComponent*, bool& CanClose) {
  FStore->Transfer(stSave);
  CanClose = true;
}

// Adds or removes the run entry named Tamberlock to match the box. The main window's shell-entries
// timer also calls this while the box is checked, to write the entry again.
void TOptionsDialog::OnLoadAtStartupClick(TComponent*) {
  if (loadAtStartup->Checked())
    AddRunEntry(L"Tamberlock", RunEntryData());
  else
    RemoveRunEntry(L"Tamberlock");
}

// "*" is the class every file belongs to, and the removal deletes its Tamberlock verb key.
void TOptionsDialog::OnFileContextMenuClick(TComponent*) {
  if (fileContextMenu->Checked())
    AddContextMenuEntry(L"*");
  else
    RemoveContextMenuEntry(L"*\\shell\\Tamberlock");
}

void TOptionsDialog::OnFolderContextMenuClick(TComponent*) {
  // The Recycle Bin's verb goes with the folders' one: the bin is a folder to the user.
  if (folderContextMenu->Checked()) {
    AddContextMenuEntry(L"Folder");
    AddRecycleBinEntry();
  } else {
    RemoveContextMenuEntry(L"Folder\\shell\\Tamberlock");
    // The Recycle Bin's verb lives under its own class key, so it is removed separately.
    RemoveContextMenuEntry(std::wstring(kRecycleBinClass) + L"\\shell\\Tamberlock");
  }
}

void TOptionsDialog::OnDriveContextMenuClick(TComponent*) {
  if (driveContextMenu->Checked())
    AddDriveEntry();
  else
    RemoveContextMenuEntry(L"Drive\\shell\\Tamberlock");
}

// Does nothing when the main window does not exist; the text is translated only when shown.
void TOptionsDialog::ShowPrivilegeBalloon(const std::wstring& balloon) {
  if (!MainWindow) return;
  MainWindow->trayIcon->SetBalloonHint(fsutil::TranslateText(balloon));
  MainWindow->trayIcon->ShowBalloonHint();
}

void TOptionsDialog::OnFileSecurityLevelChange(TComponent*) {
  const int i = fileSecurityLevelList->ItemIndex();
  // Only indexes 0 to 4 are mirrored, so -1, which means nothing is selected, never reaches the
  // main window.
  if (MainWindow && i >= 0 && i <= 4) MainWindow->fileSecurityLevelList->SetItemIndex(i);
}

void TOptionsDialog::OnDriveSecurityLevelChange(TComponent*) {
  const int i = driveSecurityLevelList->ItemIndex();
  if (MainWindow && i >= 0 && i <= 4) MainWindow->driveSecurityLevelList->SetItemIndex(i);
}
