// Main window: pages, tool strips, menus, shred list, tray icon, timers, closing and exit.
#pragma once

#include "dialogs/DialogProgress.h"
#include "dropfiles/DropFiles.h"
#include "engine/Shredder.h"
#include "settings/SettingsFile.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/FlatButtons.h"
#include "toolkit/Forms.h"
#include "toolkit/ImgList.h"
#include "toolkit/ListView.h"
#include "toolkit/Menus.h"
#include "toolkit/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// "<n> bytes", "<x.xx> KB" ... with the user's decimal separator, from the file's directory
// entry (the file is not opened); "Unable to open file <path>" when there is no such file.
std::wstring FormatFileSize(const std::wstring& path);
// The folder's last-write time in local time; false when its entry cannot be found.
bool GetFolderTimeStamp(const std::wstring& path, SYSTEMTIME& localTime);
// The level's name as the list shows it; with no selection, that of the engine's method.
std::wstring SecurityLevelName(const tk::TComboBox& list, TShredMethod method);
// The text after the last "\" or ":".
std::wstring NameOfPath(const std::wstring& path);
// A drive's size in the user's number format with its unit ("48.8 GB").
std::wstring DriveSizeText(int64_t bytes);
// "5 seconds", "2 minutes 5 seconds", "1 hour 3 minutes".
std::wstring DurationText(uint64_t milliseconds);
// The message after a drive's free space was wiped: the drive, the amount written, the time.
std::wstring WipeDoneText(const std::wstring& drive, int64_t bytesWritten, uint64_t milliseconds);
// The registered window message by which the setup program asks a running copy to end; it is
// sent to the main window, found by its class.
inline constexpr wchar_t kEndRequestMessageName[] = L"Tamberlock.EndRequest";

// What a shred job did to its entries (MainWindowJobs.cpp).
struct TJobOutcome;
// The survivors that failed for want of rights: an elevated instance might destroy them.
std::vector<std::wstring> ElevationCandidates(const std::vector<TShredResult>& survivors);
// The survivors that another program held open: the next sign-in may find them free.
std::vector<std::wstring> NextSignInCandidates(const std::vector<TShredResult>& survivors);
struct TPendingReport;
// What a job run at sign-in did, as the report lists it.
std::wstring PendingReportLines(const TPendingReport& report);
namespace dialogs { class TReportDialog; }

class TMainWindow : public tk::TForm {
 public:
  explicit TMainWindow(tk::TComponent* AOwner);
  ~TMainWindow() override;
  std::wstring ClassName() const override { return L"TMainWindow"; }

  tk::TImageList* imageList;
  tk::TMainMenu* mainMenu;
  tk::TMenuItem *addFilesItem, *addFolderItem, *runAsAdminItem, *exitItem, *settingsItem, *helpItem, *aboutItem;
  tk::TStatusBar* statusBar;
  tk::TPageControl* pages;
  tk::TTabSheet *fileShredderPage, *driveWipePage, *aboutPage;
  tk::TPanel *fileToolStrip, *driveToolStrip, *driveWipeBand;
  tk::TFlatSpeedButton *addFilesButton, *addFolderButton, *startShredButton, *refreshDrivesButton, *startWipeButton;
  tk::TComboBox *fileSecurityLevelList, *driveSecurityLevelList;
  tk::TListView *shredList, *driveList;
  tk::TPopupMenu* shredListMenu;
  tk::TLabel *aboutCaption, *helpLink;
  // The About page's version, copyright, licence and the help page's place.
  tk::TLabel* aboutDetails;
  static std::wstring AboutDetailsText();
  tk::TButton* wipeDrivesButton;
  tk::TCheckBox* wipeSilently;
  // Hidden: ticked once the user has been told that closing leaves the program in the tray.
  tk::TCheckBox* trayNoticeShown;
  TShredder *fileShredder, *driveShredder;
  // The engines' progress windows: the engine itself shows none.
  std::unique_ptr<TDialogProgress> fileProgress, driveProgress;
  tk::TOpenDialog* openDialog;
  dropfiles::TDropFiles* dropFiles;
  tk::TTrayIcon* trayIcon;
  tk::TPopupMenu* trayMenu;
  tk::TTimer *confirmTimer, *startupTimer, *confirmHideTimer, *shellEntriesTimer;

  void FormCreate(tk::TComponent* Sender);
  void FormShow(tk::TComponent* Sender);
  void FormCloseQuery(tk::TComponent* Sender, bool& CanClose);
  void HideToTray();
  // The user closed the window to the tray: the first time ever, a balloon says how to end it.
  void ShowTrayNoticeOnce();
  void OnExitClick(tk::TComponent* Sender);
  // The setup program's request to end: a running job is cancelled, the settings are saved as
  // Exit saves them, and the program ends, even when they could not be saved.
  void EndOnRequest();
  void OnAboutClick(tk::TComponent* Sender);
  void OnSettingsClick(tk::TComponent* Sender);
  void OnHelpClick(tk::TComponent* Sender);

  // The shred list.
  void OnAddFilesClick(tk::TComponent* Sender);
  void OnAddFolderClick(tk::TComponent* Sender);
  void OnFileDropped(tk::TComponent* Sender, const std::wstring& DropItem, POINT DropPoint);
  void OnFolderDropped(tk::TComponent* Sender, const std::wstring& DropItem, POINT DropPoint);
  void HandleParam(const std::wstring& Param);
  void AddFileEntry(const std::wstring& path);
  void AddFolderEntry(const std::wstring& path);
  void RemoveSelectedEntries();
  void ClearList();
  void OnFileSecurityLevelChange(tk::TComponent* Sender);
  void OnDriveSecurityLevelChange(tk::TComponent* Sender);

  // The jobs. Only one runs at a time; a job asked for meanwhile runs when it ends. Each
  // reports what survived, with the reason, in a report window; destroyed entries leave the
  // list, survivors and entries a cancel left unreached stay.
  void StartShredJob(tk::TComponent* Sender);
  int CountGroupEntries(int groupId) const;

  // The question before anything is destroyed: Yes and No, No the default, and "Don't ask me
  // again", which clears the Options box `askBox`. True for Yes, or when that box is clear.
  bool ConfirmDestruction(const std::wstring& question, tk::TCheckBox* askBox);
  // "Destroy 3 files and 1 folder (312 MB) with <level>? This cannot be undone."
  std::wstring ShredQuestion() const;
  // Names each ticked drive with its free space, the level, and warns about the system drive.
  std::wstring WipeQuestion() const;
  // The listed entry for the path (any case, with or without a trailing "\"), or null.
  tk::TListItem* FindEntry(const std::wstring& path) const;

  // The Explorer question: it names the entries handed over since the last question, and
  // "&Yes" destroys exactly those. Entries added by hand wait for "Start".
  void AskAboutHandedOverEntries();
  void RunConfirmedJob();           // "&Yes"
  void DeclineAskedEntries();       // "&No": they leave the list
  void SetQuestionAside();          // closed unanswered: they stay and wait for "Start"
  const std::vector<tk::TListItem*>& AskedEntries() const { return FAskedEntries; }
  const std::vector<tk::TListItem*>& HandedOverEntries() const { return FHandedOverEntries; }
  // After a job: the elevation prompt for each survivor that failed for want of rights, until
  // one is answered Yes; then the restart with those survivors. True when it restarts.
  bool OfferElevation(const std::vector<TShredResult>& survivors);
  bool JobRunning() const { return FJobRunning; }
  int JobsRun() const { return FJobsRun; }

  // The drive wipe page.
  void RefreshDriveList();
  // Removes what unfinished free-space wipes left in the roots of the fixed drives, and says
  // so in the status bar.
  void RemoveWipeLeftovers();
  void StartWipeJob(tk::TComponent* Sender);
  void WipeCheckedDrives(tk::TComponent* Sender);

  // The Recycle Bin and the Explorer verbs (MainWindowRecycleBin.cpp). "Shred Recycle Bin" in
  // the File and tray menus: the current user's bin on every fixed drive, after the question.
  tk::TMenuItem *shredRecycleBinItem, *trayShredRecycleBinItem;
  void OnShredRecycleBinClick(tk::TComponent* Sender);
  // The switches Explorer's verbs start the program with: "/recycle-bin", and
  // "/wipe-free=X:\" for a drive. True when the parameter was one of them.
  bool HandleShellSwitch(const std::wstring& param);
  // Opens the Drive Wipe page with that drive alone ticked, and asks before wiping it.
  void WipeDriveFromExplorer(const std::wstring& drive);

  // Command line, timers, tray and elevation.
  void ProcessCommandLine(const std::vector<std::wstring>& params);
  void OnConfirmTimer(tk::TComponent* Sender);
  void OnStartupTimer(tk::TComponent* Sender);
  void OnConfirmHideTimer(tk::TComponent* Sender);
  void OnShellEntriesTimer(tk::TComponent* Sender);
  void OnTrayIconClick(tk::TComponent* Sender);
  void ShowFromTray(tk::TComponent* Sender);
  void OnHideWindowClick(tk::TComponent* Sender);
  void OnTrayAboutClick(tk::TComponent* Sender);
  void OnRunAsAdminClick(tk::TComponent* Sender);

  // Jobs for the next sign-in (MainWindowPending.cpp). "Pending" in the File menu lists them
  // and removes chosen ones.
  tk::TMenuItem* pendingItem;
  void OnPendingClick(tk::TComponent* Sender);
  // Writes a job that destroys the paths once at the next sign-in with the file level; the
  // message says that it is scheduled and how to cancel it, or why nothing was scheduled.
  bool ScheduleAtNextSignIn(const std::vector<std::wstring>& paths, std::wstring& message);
  // Shows, once, what the jobs run at sign-in did.
  void ShowPendingReports();
  // The console program that runs the job: beside this program; tests name another.
  static std::wstring ConsoleProgramPath();
  static void SetConsoleProgramPath(const std::wstring& path);
  tk::TMenuItem *showWindowItem, *hideWindowItem, *traySettingsItem, *trayHelpItem, *trayAboutItem, *trayExitItem;

  // Starts a program elevated; raises the platform's error when it does not start. Tests
  // replace it.
  using TRunAs = std::function<void(const std::wstring& file, const std::wstring& parameters)>;
  static void SetShellRunAsFunction(TRunAs f);
  static void ShellRunAs(const std::wstring& file, const std::wstring& parameters, HWND owner);

  // The data folder that holds the settings file.
  static std::wstring DataFolder();
  // Opens the help page beside the program; tests record the call instead.
  using TShellOpen = std::function<void(const std::wstring& target, int show)>;
  static void SetShellOpenFunction(TShellOpen f);
  static std::wstring HelpPagePath();
  // What is said when the help page cannot be opened: the page and the system's reason.
  static std::wstring HelpFailureText(const std::wstring& page, DWORD error);

 protected:
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void BuildMenus();
  void BuildFileShredderPage();
  void BuildDriveWipePage();
  void BuildAboutPage();
  void BuildTray();
  tk::TPanel* ToolStrip(tk::TTabSheet* page, const wchar_t* name);
  tk::TComboBox* LevelList(tk::TPanel* strip, const wchar_t* name);
  tk::TFlatSpeedButton* ToolButton(tk::TPanel* strip, const wchar_t* name, const wchar_t* caption, int left, int icon);
  void OpenHelp();
  void RunJob(std::function<void()> job);
  void ShredJob();
  void ConfirmedJob(const std::vector<tk::TListItem*>& asked);
  void WipeJob();
  void RemoveEntries(const std::vector<tk::TListItem*>& items);
  // Entries about to leave the list are no longer handed over or asked about.
  void ForgetEntries(const std::vector<tk::TListItem*>& items);
  // Shows the question again with what it still names, or hides it when that is nothing.
  void RefreshQuestion();
  // The end of a job: status, list, survivors' report, elevation, balloon, hiding.
  void FinishJob(const TJobOutcome& outcome, bool startJob);
  // Shows the window and, modally, the survivors with their reasons.
  void ReportSurvivors(const TJobOutcome& outcome);
  // Shows "Shred at next sign-in" in the report when a survivor was in use.
  void OfferNextSignIn(dialogs::TReportDialog& report, const std::vector<TShredResult>& survivors);
  // The elevation prompt for a path that survived; true when the user asked for the restart.
  bool AskForElevation(const std::wstring& path);
  // Starts this program elevated with the paths; false (after reporting why) when it did not.
  bool RelaunchElevated(const std::vector<std::wstring>& paths);
  void BuildTrayMenu();

  std::unique_ptr<TSettingsFile> FStore;
  tk::UniqueIcon FBigIcon, FSmallIcon, FAboutIcon;
  bool FHiding = false;
  bool FJobRunning = false;
  int FJobsRun = 0;
  std::vector<std::function<void()>> FPendingJobs;
  std::vector<tk::TListItem*> FHandedOverEntries;  // handed over, not yet asked about
  std::vector<tk::TListItem*> FAskedEntries;       // named by the open question
  bool FRefreshPending = false;
};

extern TMainWindow* MainWindow;

// Creates the program's three windows in their order: main window, options, confirmation.
void CreateProgramForms();
