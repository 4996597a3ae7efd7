// Main window: construction, start-up, closing, exit, help.
#include "app/MainWindow.h"

#include "app/Icons.h"
#include "app/SecurityLevels.h"
#include "app/OptionsDialog.h"
#include "app/ConfirmDialog.h"
#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"
#include "settings/SingleInstance.h"
#include "toolkit/Application.h"
#include "TamberlockVersion.h"

#include <shellapi.h>
#include <shlobj.h>

using namespace tk;

// The program's one main window, set by CreateProgramForms. The destructor clears it only while it
// still points at the window being destroyed.
TMainWindow* MainWindow = nullptr;

namespace {

// Dark strip colours. LevelList also paints its label with kStripText so that it stays readable on
// the strip.
constexpr COLORREF kStripColor = RGB(45, 49, 58);
constexpr COLORREF kStripText = RGB(235, 238, 242);

// Called from the constructor's base-class initialiser, so the single-instance manager fills in
// the creation parameters before TForm makes the window.
TCreateParams MainWindowParams() {
  TCreateParams params;
  SingleInstanceManager().CreateParams(params);
  return params;
}

// Unlike the licence line, AboutDetailsText never passes this line through TranslateText.
constexpr wchar_t kCopyrightLine[] = L"Copyright \u00A9 2026 Tamberlock developers";
constexpr wchar_t kLicenceLine[] =
    L"Free to use and to pass on unchanged. Provided as is, without warranty of any kind.";

// Built on first use and empty until SetShellOpenFunction fills it. While it is empty, OpenHelp
// goes to the shell itself and reports failures.
TMainWindow::TShellOpen& ShellOpen() {
  static TMainWindow::TShellOpen f;
  return f;
}

}  // namespace

// The main window must exist first: the options dialog takes its handle as owner, and the main
// form must be set before the other forms are made.
void CreateProgramForms() {
  MainWindow = new TMainWindow(&Application());
  Application().SetMainForm(MainWindow);
  OptionsDialog = new TOptionsDialog(&Application());
  // In front of the main window, and centred on it.
  OptionsDialog->SetOwnerWindow(MainWindow->Handle());
  ConfirmDialog = new TConfirmDialog(&Application());
}

// Every control, engine and timer is made before DoCreate at the end, because FormCreate uses the
// level lists, the drop target, the settings store and shellEntriesTimer.
TMainWindow::TMainWindow(TComponent* AOwner) : TForm(AOwner, MainWindowParams()) {
  SetName(L"Form1");
  SetCaption(fsutil::TranslateText(L"Tamberlock"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetPosition(poScreenCenter);
  SetDesignClientSize(827, 601);
  // The icon handles are kept in members because the window (WM_SETICON) and later the tray icon
  // are given them.
  FBigIcon.Reset(LoadBigIcon(biProgram));
  FSmallIcon.Reset(LoadSmallProgramIcon());
  ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FBigIcon.Get()));
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FSmallIcon.Get()));

  imageList = new TImageList(this);
  LoadProgramIcons(*imageList);
  // The menu needs imageList, so it comes after it. Its File items read addFilesButton and
  // addFolderButton only when clicked, so they may be built before those buttons exist.
  BuildMenus();

  statusBar = new TStatusBar(this, this);
  statusBar->SetName(L"statusBar");
  pages = new TPageControl(this, this);
  pages->SetName(L"pages");
  pages->SetAlign(alClient);
  fileShredderPage = new TTabSheet(this, pages, fsutil::TranslateText(L"File Shredder"));
  driveWipePage = new TTabSheet(this, pages, fsutil::TranslateText(L"Drive Wipe"));
  aboutPage = new TTabSheet(this, pages, fsutil::TranslateText(L"About"));
  // The file page must come before dropFiles, which is pointed at shredList below.
  BuildFileShredderPage();
  BuildDriveWipePage();
  BuildAboutPage();

  // The file engine starts on smZeros; the drive engine keeps whatever method it starts with.
  fileShredder = new TShredder(this);
  fileShredder->SetName(L"fileShredder");
  fileShredder->SetMethod(smZeros);
  driveShredder = new TShredder(this);
  driveShredder->SetName(L"driveShredder");
  // The window owns both progress windows; each engine is only given a pointer to its own.
  fileProgress = std::make_unique<TDialogProgress>();
  fileShredder->SetProgress(fileProgress.get());
  driveProgress = std::make_unique<TDialogProgress>();
  driveShredder->SetProgress(driveProgress.get());
  openDialog = new TOpenDialog(this);
  openDialog->SetName(L"openDialog");
  dropFiles = new dropfiles::TDropFiles(this);
  dropFiles->SetName(L"dropFiles");
  dropFiles->SetDropControl(shredList);
  dropFiles->SetOnFileDrop([this](TComponent* s, const std::wstring& p, POINT pt) { OnFileDropped(s, p, pt); });
  dropFiles->SetOnDirectoryDrop(
      [this](TComponent* s, const std::wstring& p, POINT pt) { OnFolderDropped(s, p, pt); });
  // Needs FSmallIcon, loaded above.
  BuildTray();
  // A hidden check box holds the once-only flag, so FStore loads and saves it with the window's
  // other controls.
  trayNoticeShown = new TCheckBox(this, this, L"TrayNoticeShown");
  trayNoticeShown->SetName(L"TrayNoticeShown");
  trayNoticeShown->SetVisible(false);
  // All four timers start disabled. Only shellEntriesTimer is switched on here, in FormCreate.
  for (TTimer** t : {&confirmTimer, &startupTimer, &confirmHideTimer, &shellEntriesTimer}) {
    *t = new TTimer(this);
    (*t)->SetEnabled(false);
  }
  confirmTimer->SetName(L"confirmTimer");
  startupTimer->SetName(L"startupTimer");
  confirmHideTimer->SetName(L"confirmHideTimer");
  shellEntriesTimer->SetName(L"shellEntriesTimer");
  // Intervals in milliseconds: three tick each second, and confirmHideTimer fires after four
  // seconds.
  confirmTimer->SetInterval(1000);
  startupTimer->SetInterval(1000);
  confirmHideTimer->SetInterval(4000);
  shellEntriesTimer->SetInterval(1000);
  confirmTimer->SetOnTimer([this](TComponent* s) { OnConfirmTimer(s); });
  startupTimer->SetOnTimer([this](TComponent* s) { OnStartupTimer(s); });
  confirmHideTimer->SetOnTimer([this](TComponent* s) { OnConfirmHideTimer(s); });
  shellEntriesTimer->SetOnTimer([this](TComponent* s) { OnShellEntriesTimer(s); });

  SetOnShow([this](TComponent* s) { FormShow(s); });
  SetOnCloseQuery([this](TComponent* s, bool& can) { FormCloseQuery(s, can); });
  SetOnCreate([this](TComponent* s) { FormCreate(s); });
  // Runs FormCreate now that everything it touches exists.
  DoCreate();
}

TMainWindow::~TMainWindow() {
  // Guards against clearing the pointer when another window has taken its place.
  if (MainWindow == this) MainWindow = nullptr;
}

void TMainWindow::BuildMenus() {
  mainMenu = new TMainMenu(this);
  mainMenu->SetName(L"mainMenu");
  mainMenu->SetImages(imageList);
  TMenuItem* file = mainMenu->Items()->Add(fsutil::TranslateText(L"&File"));
  // The menu items click the tool buttons, so both go through the same handler.
  addFilesItem = file->Add(fsutil::TranslateText(L"Add &Files..."), [this](TComponent*) { addFilesButton->ClickButton(); });
  addFolderItem = file->Add(fsutil::TranslateText(L"Add F&older..."), [this](TComponent*) { addFolderButton->ClickButton(); });
  file->Add(L"-");
  shredRecycleBinItem = file->Add(fsutil::TranslateText(L"Shred Recycle Bin"), [this](TComponent* s) { OnShredRecycleBinClick(s); });
  pendingItem = file->Add(fsutil::TranslateText(L"Pending"), [this](TComponent* s) { OnPendingClick(s); });
  runAsAdminItem = file->Add(fsutil::TranslateText(L"Run as Administrator"), [this](TComponent* s) { OnRunAsAdminClick(s); }, iiShield);
  file->Add(L"-");
  exitItem = file->Add(fsutil::TranslateText(L"&Exit"), [this](TComponent* s) { OnExitClick(s); });
  TMenuItem* options = mainMenu->Items()->Add(fsutil::TranslateText(L"Options"));
  settingsItem = options->Add(fsutil::TranslateText(L"Settings"), [this](TComponent* s) { OnSettingsClick(s); });
  TMenuItem* help = mainMenu->Items()->Add(fsutil::TranslateText(L"&Help"));
  helpItem = help->Add(fsutil::TranslateText(L"Online help"), [this](TComponent* s) { OnHelpClick(s); });
  help->Add(L"-");
  aboutItem = help->Add(fsutil::TranslateText(L"&About"), [this](TComponent* s) { OnAboutClick(s); });
  mainMenu->AttachTo(this);
  SetDesignClientSize(827, 601);  // the menu bar took its height from the client area
}

TPanel* TMainWindow::ToolStrip(TTabSheet* page, const wchar_t* name) {
  auto* strip = new TPanel(this, page);
  strip->SetName(name);
  strip->SetBevelOuter(bvNone);
  strip->SetColor(kStripColor, kStripText);
  // A design height of 83 is also the top of driveWipeBand on the drive page, which sits directly
  // below this strip.
  strip->SetDesignBounds(0, 0, 819, 83);
  strip->SetAlign(alTop);
  return strip;
}

TFlatSpeedButton* TMainWindow::ToolButton(TPanel* strip, const wchar_t* name, const wchar_t* caption, int left,
                                     int icon) {
  // The icon arrives as an int and is cast back to TBigIcon; callers pass the bi* values.
  auto* b = new TFlatSpeedButton(this, strip, fsutil::TranslateText(caption));
  b->SetName(name);
  b->SetDesignBounds(left, 9, 73, 65);
  UniqueIcon picture(LoadBigIcon(static_cast<TBigIcon>(icon)));
  b->SetIcon(picture.Get());
  return b;
}

TComboBox* TMainWindow::LevelList(TPanel* strip, const wchar_t* name) {
  auto* label = new TLabel(this, strip);
  label->SetTextColor(kStripText);
  label->SetCaption(fsutil::TranslateText(L"Security level:"));
  // The label ends Scale(216) from the strip's right edge and the combo starts Scale(200) from it,
  // leaving a 16-unit gap. For example, with a width of 819, scale 1 and a label 80 wide, the
  // label spans 523 to 603 and the combo starts at 619. The right anchors keep this layout when
  // the strip resizes.
  label->SetBounds(strip->Width() - Scale(208) - label->Width() - Scale(8), Scale(33), label->Width(), label->Height());
  label->SetAnchors(akTop | akRight);
  auto* combo = new TComboBox(this, strip, csDropDownList);
  combo->SetName(name);
  // SetLeft overrides the design left with a position measured from the strip's current width, so
  // the strip must already be sized.
  combo->SetDesignBounds(0, 29, 192, 21);
  combo->SetLeft(strip->Width() - Scale(200));
  combo->SetAnchors(akTop | akRight);
  // The items follow kSecurityLevelNames in order, so an item index is a position in that table.
  for (const wchar_t* item : kSecurityLevelNames) combo->AddItem(fsutil::TranslateText(item));
  return combo;
}

void TMainWindow::BuildFileShredderPage() {
  fileToolStrip = ToolStrip(fileShredderPage, L"fileToolStrip");
  addFilesButton = ToolButton(fileToolStrip, L"addFilesButton", L"Add files..", 8, biAddFiles);
  addFolderButton = ToolButton(fileToolStrip, L"addFolderButton", L"Add folder..", 84, biAddFolder);
  startShredButton = ToolButton(fileToolStrip, L"startShredButton", L"Start", 160, biStart);
  addFilesButton->SetOnClick([this](TComponent* s) { OnAddFilesClick(s); });
  addFolderButton->SetOnClick([this](TComponent* s) { OnAddFolderClick(s); });
  startShredButton->SetOnClick([this](TComponent* s) { StartShredJob(s); });
  fileSecurityLevelList = LevelList(fileToolStrip, L"ComboBox1");
  fileSecurityLevelList->SetOnChange([this](TComponent* s) { OnFileSecurityLevelChange(s); });

  shredList = new TListView(this, fileShredderPage);
  shredList->SetName(L"shredList");
  shredList->SetAlign(alClient);
  shredList->AddColumn(fsutil::TranslateText(L"Location"), Scale(350));
  shredList->AddColumn(fsutil::TranslateText(L"Name"), Scale(200));
  shredList->AddColumn(fsutil::TranslateText(L"Date modified"), Scale(180));
  shredList->AddColumn(fsutil::TranslateText(L"Size"), Scale(80));
  shredList->AddGroup(0, fsutil::TranslateText(L"Folders"));
  shredList->AddGroup(1, fsutil::TranslateText(L"Files"));
  shredList->SetGroupView(true);
  shredList->SetSmallImages(imageList);
  shredListMenu = new TPopupMenu(this);
  shredListMenu->SetName(L"shredListMenu");
  shredListMenu->Items()->Add(fsutil::TranslateText(L"Remove from list"), [this](TComponent*) { RemoveSelectedEntries(); });
  shredListMenu->Items()->Add(fsutil::TranslateText(L"Clear list"), [this](TComponent*) { ClearList(); });
  shredList->SetPopupMenu(shredListMenu);
  // Delete removes the selected entries. Setting key to 0 keeps the list view from acting on the
  // key as well.
  shredList->SetOnKeyDown([this](TComponent*, WORD& key) {
    if (key == VK_DELETE) {
      RemoveSelectedEntries();
      key = 0;
    }
  });
}

void TMainWindow::BuildDriveWipePage() {
  driveToolStrip = ToolStrip(driveWipePage, L"driveToolStrip");
  refreshDrivesButton = ToolButton(driveToolStrip, L"refreshDrivesButton", L"Refresh..", 8, biRefresh);
  startWipeButton = ToolButton(driveToolStrip, L"startWipeButton", L"Start", 84, biStart);
  refreshDrivesButton->SetOnClick([this](TComponent*) { RefreshDriveList(); });
  startWipeButton->SetOnClick([this](TComponent* s) { StartWipeJob(s); });
  // The drive list is refreshed each time the page is shown, as well as by the Refresh button.
  driveWipePage->SetOnShow([this](TComponent*) { RefreshDriveList(); });
  // Stored between the two security lists, as the settings file has always listed it.
  wipeSilently = new TCheckBox(this, driveWipePage, fsutil::TranslateText(L"Silent Mode"));
  wipeSilently->SetName(L"ckSilentOverwriteDriveFreeSpace");
  wipeSilently->SetVisible(false);
  driveSecurityLevelList = LevelList(driveToolStrip, L"ComboBox3");
  driveSecurityLevelList->SetOnChange([this](TComponent* s) { OnDriveSecurityLevelChange(s); });

  driveWipeBand = new TPanel(this, driveWipePage);
  driveWipeBand->SetName(L"driveWipeBand");
  driveWipeBand->SetBevelOuter(bvNone);
  driveWipeBand->SetDesignBounds(0, 83, 819, 49);
  driveWipeBand->SetAlign(alTop);
  auto* band = new TLabel(this, driveWipeBand);
  band->SetAutoSize(false);
  band->SetDesignBounds(12, 4, 795, 44);
  // One flowing text: a hard break in it left "folder," alone on a line.
  band->SetCaption(fsutil::TranslateText(
      L"Securely wipes spare and hidden data areas on your drives. All free clusters on the drives, including the "
      L"contents of deleted files and folder, will be wiped like a new drive."));

  driveList = new TListView(this, driveWipePage);
  driveList->SetName(L"driveList");
  driveList->SetAlign(alClient);
  // The drive wipe works from ticked drives (WipeQuestion names each ticked one), hence the
  // checkboxes.
  driveList->SetCheckboxes(true);
  for (const wchar_t* col : {L"Name", L"FreeSpace", L"UsedSpace", L"TotalSpace"})
    driveList->AddColumn(fsutil::TranslateText(col), Scale(150));
  driveList->AddGroup(0, fsutil::TranslateText(L"Hard Drives"));
  driveList->SetGroupView(true);
  driveList->SetSmallImages(imageList);

  // Hidden, so its click (WipeCheckedDrives) is reached only from code.
  wipeDrivesButton = new TButton(this, driveWipePage, L"pbTestOverwriteDriveFreeSpace");
  wipeDrivesButton->SetName(L"wipeDrivesButton");
  wipeDrivesButton->SetVisible(false);
  wipeDrivesButton->SetOnClick([this](TComponent* s) { WipeCheckedDrives(s); });
}

std::wstring TMainWindow::AboutDetailsText() {
  // Putting L"" before the version macro makes the adjacent literals join into one wide string.
  // Only "Version ", the licence and "Help: " are translated.
  return fsutil::TranslateText(L"Version ") + L"" TAMBERLOCK_VERSION + L"\r\n" + kCopyrightLine + L"\r\n" +
         fsutil::TranslateText(kLicenceLine) + L"\r\n" + fsutil::TranslateText(L"Help: ") + HelpPagePath();
}

void TMainWindow::BuildAboutPage() {
  auto* logo = new TPanel(this, aboutPage);
  logo->SetBevelOuter(bvNone);
  logo->SetDesignBounds(40, 40, 64, 64);
  aboutCaption = new TLabel(this, aboutPage);
  aboutCaption->SetName(L"aboutCaption");
  aboutCaption->SetDesignBounds(124, 48, 0, 0);
  aboutCaption->SetFontStyle(true, false, 14);
  // The same wide-literal joining as in AboutDetailsText.
  aboutCaption->SetCaption(L"Tamberlock v " TAMBERLOCK_VERSION_SHORT);
  auto* blurb = new TLabel(this, aboutPage);
  blurb->SetAutoSize(false);
  blurb->SetDesignBounds(124, 84, 620, 48);
  blurb->SetCaption(fsutil::TranslateText(
      L"Destroys files, folders and the free space of drives so that their former contents cannot be recovered."));
  aboutDetails = new TLabel(this, aboutPage);
  aboutDetails->SetAutoSize(false);
  aboutDetails->SetDesignBounds(124, 136, 620, 84);
  aboutDetails->SetCaption(AboutDetailsText());
  helpLink = new TLabel(this, aboutPage);
  helpLink->SetName(L"helpLink");
  helpLink->SetDesignBounds(124, 228, 0, 0);
  helpLink->SetFontStyle(false, true);
  helpLink->SetTextColor(RGB(0, 0, 238));
  helpLink->SetCaption(fsutil::TranslateText(L"Tamberlock help and home page"));
  helpLink->SetHandCursor(true);
  helpLink->SetOnClick([this](TComponent*) { OpenHelp(); });
  // Loaded at Scale(64) to match the 64-unit logo panel, and kept in a member because the static
  // control is handed the handle.
  FAboutIcon.Reset(LoadProgramIcon(Scale(64)));
  auto* picture = new TLabel(this, logo);
  ::SetWindowLongW(picture->Handle(), GWL_STYLE, ::GetWindowLongW(picture->Handle(), GWL_STYLE) | SS_ICON);
  picture->SetAutoSize(false);
  picture->SetDesignBounds(0, 0, 64, 64);
  ::SendMessageW(picture->Handle(), STM_SETICON, reinterpret_cast<WPARAM>(FAboutIcon.Get()), 0);
}

void TMainWindow::BuildTray() {
  trayMenu = new TPopupMenu(this);
  trayMenu->SetName(L"trayMenu");
  trayIcon = new TTrayIcon(this);
  trayIcon->SetName(L"trayIcon");
  trayIcon->SetIcon(FSmallIcon.Get());
  trayIcon->SetHint(L"Tamberlock");
  trayIcon->SetBalloonTitle(L"Tamberlock");
  trayIcon->SetBalloonFlags(bfInfo);
  trayIcon->SetPopupMenu(trayMenu);
  trayIcon->SetOnClick([this](TComponent* s) { OnTrayIconClick(s); });
  BuildTrayMenu();
  // The tray icon is shown from start-up, not only once the window is hidden.
  trayIcon->SetVisible(true);
}

// The settings folder under the user's local application data; callers create it before each save.
std::wstring TMainWindow::DataFolder() { return SpecialFolderPath(CSIDL_LOCAL_APPDATA) + L"\\Tamberlock"; }

void TMainWindow::FormCreate(TComponent*) {
  // The default level selections come before the settings load, which may replace them. The
  // command line is handled before the parameter hook is set, so paths passed at start come before
  // paths handed over later.
  fileSecurityLevelList->SetItemIndex(0);
  driveSecurityLevelList->SetItemIndex(0);
  dropFiles->SetActive(true);
  ::CreateDirectoryW(DataFolder().c_str(), nullptr);
  FStore = std::make_unique<TSettingsFile>(L"");
  FStore->SetForm(this);
  FStore->Transfer(stLoad);
  RemoveWipeLeftovers();
  ProcessCommandLine(SingleInstanceManager().Parameters());
  // Paths handed over while this window was being made come now, after its own.
  SingleInstanceManager().SetOnProcessParam([this](const std::wstring& p) { HandleParam(p); });
  // Started only once the start-up parameters are in the list.
  shellEntriesTimer->SetEnabled(true);
}

// The drop target is switched on again each time the window appears, as well as in FormCreate.
void TMainWindow::FormShow(TComponent*) { dropFiles->SetActive(true); }

bool TMainWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TMessage m{msg, wParam, lParam, 0};
  // The single-instance manager sees every message first; when it takes one, its result is
  // returned and nothing else runs.
  if (SingleInstanceManager().HandleMessages(Handle(), m)) {
    result = m.Result;
    return true;
  }
  // Application().Minimize inside HideToTray can send a WM_SIZE minimise back here. The FHiding
  // flag keeps that from nesting.
  if (msg == WM_SIZE && wParam == SIZE_MINIMIZED) HideToTray();
  // The minimise button sends the window to the tray as closing does.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
    // The default handling runs first, so the window is already minimised to the tray before the
    // balloon shows.
    const bool handled = TForm::WndProc(msg, wParam, lParam, result);
    ShowTrayNoticeOnce();
    return handled;
  }
  // Registered once; the same name returns the same message number in the setup program.
  static const UINT endRequest = ::RegisterWindowMessageW(kEndRequestMessageName);
  if (msg == endRequest) {
    EndOnRequest();
    // A non-zero result tells the sender that the request was taken.
    result = 1;
    return true;
  }
  return TForm::WndProc(msg, wParam, lParam, result);
}

void TMainWindow::HideToTray() {
  // Re-entry guard; see WndProc's WM_SIZE case.
  if (FHiding) return;
  FHiding = true;
  Application().Minimize();
  Hide();
  FHiding = false;
}

void TMainWindow::FormCloseQuery(TComponent*, bool& CanClose) {
  // Closing never ends the program. The window hides to the tray and the settings are saved; only
  // Exit or the end request terminate it.
  CanClose = false;
  HideToTray();
  ShowTrayNoticeOnce();
  ::CreateDirectoryW(DataFolder().c_str(), nullptr);
  FStore->Transfer(stSave);
}

void TMainWindow::ShowTrayNoticeOnce() {
  // Because the flag is loaded from the settings, the balloon shows once per settings file, not
  // once per run.
  if (trayNoticeShown->Checked()) return;
  trayIcon->SetBalloonHint(fsutil::TranslateText(
      L"Tamberlock is still running in the notification area. To end it, right-click its icon and choose Exit."));
  trayIcon->ShowBalloonHint();
  trayNoticeShown->SetChecked(true);
  // Kept at once: a user who never closes the window again is not told twice.
  ::CreateDirectoryW(DataFolder().c_str(), nullptr);
  FStore->Transfer(stSave);
}

void TMainWindow::OnExitClick(TComponent*) {
  // Both windows' settings, so the file is complete even if OptionsDialog was never opened; a
  // refused save leaves the program running.
  FStore->Transfer(stSave);
  if (OptionsDialog) OptionsDialog->SaveSettings();
  Application().Terminate();
}

// The About page is the third tab made, hence index 2.
void TMainWindow::OnAboutClick(TComponent*) { pages->SetActivePageIndex(2); }

void TMainWindow::OnSettingsClick(TComponent*) {
  // Set each time so the dialog opens centred on the main window.
  OptionsDialog->SetPosition(poOwnerFormCenter);
  OptionsDialog->Show();
}

void TMainWindow::OnHelpClick(TComponent*) { OpenHelp(); }

std::wstring TMainWindow::HelpPagePath() {
  // An exe at C:\Apps\T\tamberlock.exe gives C:\Apps\T\help.html. If the module name call fails,
  // the buffer stays empty, find_last_of returns npos, npos + 1 wraps to 0, and the result is a
  // bare "help.html".
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L'\\') + 1) + L"help.html";
}

void TMainWindow::SetShellOpenFunction(TShellOpen f) { ShellOpen() = std::move(f); }

std::wstring TMainWindow::HelpFailureText(const std::wstring& page, DWORD error) {
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
  // reason, hence the cast of &reason. It is freed with LocalFree below.
  wchar_t* reason = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&reason), 0, nullptr);
  std::wstring why = reason ? reason : fsutil::TranslateText(L"Error ") + std::to_wstring(error);
  if (reason) ::LocalFree(reason);
  while (!why.empty() && (why.back() == L'\n' || why.back() == L'\r' || why.back() == L' ')) why.pop_back();
  return fsutil::TranslateText(L"The help page could not be opened:") + L"\r\n" + page + L"\r\n\r\n" + why;
}

void TMainWindow::OpenHelp() {
  const std::wstring page = HelpPagePath();
  // The test hook path reports nothing; the hook does all the work.
  if (ShellOpen()) {
    ShellOpen()(page, SW_SHOW);
    return;
  }
  DWORD error = 0;
  // A missing page is caught before the shell is asked, so its error code is the one reported.
  if (::GetFileAttributesW(page.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = ::GetLastError();
  } else {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NO_UI keeps the shell's own error box away so that only this program's message shows.
    // NOASYNC makes the call finish before its result is read.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = Handle();
    info.lpVerb = L"open";
    info.lpFile = page.c_str();
    info.nShow = SW_SHOW;
    if (!::ShellExecuteExW(&info)) error = ::GetLastError();
  }
  // An error of 0 means the page opened; nothing is shown.
  if (error)
    dialogs::ShowMessageDialog(HelpFailureText(page, error), dialogs::mtError, dialogs::Buttons({dialogs::mbOK}), 0);
}
