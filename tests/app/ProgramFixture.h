// The program's windows, created once per test process as the program creates them, on a
// first start: no settings file and no shell entries.
#pragma once

#include "app/ShellEntries.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/ConfirmDialog.h"
#include "dialogs/MessageDialog.h"
#include "settings/ProgramInstance.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <shlobj.h>

using namespace testsupport;
using namespace tk;

inline std::wstring SettingsFile() { return TMainWindow::DataFolder() + L"\\settings.ini"; }

inline std::wstring Ini(const wchar_t* section, const wchar_t* key) {
  wchar_t buf[512] = {};
  ::GetPrivateProfileStringW(section, key, L"<missing>", buf, 512, SettingsFile().c_str());
  return buf;
}

// The string value of a key, or "<missing>".
inline std::wstring RegString(HKEY root, const std::wstring& key, const wchar_t* value) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof(buf);
  if (::RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return L"<missing>";
  return buf;
}

inline bool KeyExists(HKEY root, const std::wstring& key) {
  UniqueRegKey k;
  return ::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, k.Put()) == ERROR_SUCCESS;
}

inline const std::wstring kFileVerb = L"Software\\Classes\\*\\shell\\Tamberlock";
inline const std::wstring kFolderVerb = L"Software\\Classes\\Folder\\shell\\Tamberlock";

// The windows are created once for the whole run, as in the program, on a first start:
// no settings file and no shell entries.
class ProgramWindows : public testing::Test {
 public:
  static void SetUpTestSuite() {
    if (MainWindow) return;  // one set of windows for every suite of this process
    UseProgramInstance();
    Application().Initialize();
    ::DeleteFileW(SettingsFile().c_str());
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tamberlock");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\*\\shell\\Tamberlock");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\Folder\\shell\\Tamberlock");
    CreateProgramForms();
    firstRunWroteSettings = Exists(SettingsFile());
    firstRunWroteRun = RegString(HKEY_CURRENT_USER, kRunKey, L"Tamberlock") != L"<missing>";
    firstRunWroteVerbs = KeyExists(HKEY_CURRENT_USER, kFileVerb) || KeyExists(HKEY_CURRENT_USER, kFolderVerb);
    firstRun = {MainWindow->fileSecurityLevelList->ItemIndex(), MainWindow->driveSecurityLevelList->ItemIndex(), MainWindow->fileShredder->Method(),
                MainWindow->driveShredder->Method(), OptionsDialog->loadAtStartup->Checked(), OptionsDialog->exitWhenFinished->Checked(),
                OptionsDialog->shredSilently->Checked(), OptionsDialog->fileSecurityLevelList->ItemIndex(), OptionsDialog->fileSecurityLevelList->Text(),
                OptionsDialog->askBeforeShredding->Checked(), OptionsDialog->askBeforeWiping->Checked(),
                MainWindow->trayNoticeShown->Checked()};
  }
  // The state the windows had right after creation, before any test changed it.
  struct FirstRunState {
    int combo1, combo3;
    TShredMethod fileMethod, freeMethod;
    bool startUp, exitWhenFinished, silent;
    int optionsCombo1;
    std::wstring optionsCombo1Text;
    bool askBeforeShredding, askBeforeWiping, trayNoticeShown;
  };
  static inline FirstRunState firstRun{};
  // What the run changed goes, so that the next start of anything in this prefix is a first run.
  static void TearDownTestSuite() {
    ::DeleteFileW(SettingsFile().c_str());
    UniqueRegKey run;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, run.Put(), nullptr);
    ::RegDeleteValueW(run.Get(), L"Tamberlock");
  }
  static inline bool firstRunWroteSettings = false, firstRunWroteRun = false, firstRunWroteVerbs = false;

 protected:
  void SetUp() override {
    MainWindow->ClearList();
    // As after "Don't ask me again": the tests that press "Start" expect no question. The
    // question's own tests tick the boxes again.
    OptionsDialog->askBeforeShredding->SetChecked(false);
    OptionsDialog->askBeforeWiping->SetChecked(false);
    dialogs::SetMessageDialogFunction([this](const std::wstring& text, uint8_t, dialogs::TMsgDlgButtons) {
      messages.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { dialogs::SetMessageDialogFunction(nullptr); }
  std::vector<std::wstring> messages;
  TempDir tmp;
};

