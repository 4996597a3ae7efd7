// Shows each page of the main window, then the options dialog, three seconds each, for
// screenshots (scripts/screenshots takes them).
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "settings/ProgramInstance.h"
#include "support/GuiHelpers.h"
#include "toolkit/Application.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Where a window is on the screen, for the screenshot script to cut it out.
void PrintRect(const char* name, HWND wnd) {
  RECT r{};
  ::GetWindowRect(wnd, &r);
  std::printf("%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
}

void Hold(int ms) {
  const DWORD end = ::GetTickCount() + ms;
  while (static_cast<int>(end - ::GetTickCount()) > 0) {
    tk::Application().ProcessMessages();
    ::Sleep(20);
  }
}

// The process's own top-level window on screen whose caption starts with `prefix` (a window
// kept hidden for its next use is not the one on screen).
HWND FindShownWindow(const std::wstring& prefix, bool dialogOnly) {
  struct Search {
    const std::wstring* prefix;
    bool dialogOnly;
    HWND found;
  } search{&prefix, dialogOnly, nullptr};
  ::EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD process = 0;
        ::GetWindowThreadProcessId(wnd, &process);
        if (process != ::GetCurrentProcessId() || !::IsWindowVisible(wnd)) return TRUE;
        wchar_t text[256] = {}, cls[64] = {};
        ::GetWindowTextW(wnd, text, 256);
        ::GetClassNameW(wnd, cls, 64);
        if (s.dialogOnly && std::wstring(cls) != L"#32770") return TRUE;
        if (!std::wstring(text).starts_with(*s.prefix)) return TRUE;
        s.found = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(const std::wstring& prefix, bool dialogOnly = false, int timeoutMs = 30000) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (HWND wnd = FindShownWindow(prefix, dialogOnly)) return wnd;
    ::Sleep(50);
  }
  return nullptr;
}

// The next window with that caption is printed for the script, left up for a shot, then
// answered with `answer` (a button id for a task dialog, or a button's text to click).
void AnswerWhenShown(const wchar_t* name, std::wstring prefix, std::function<void(HWND)> answer, bool dialogOnly = false) {
  std::thread([name, prefix, answer, dialogOnly] {
    HWND wnd = WaitForWindow(prefix, dialogOnly);
    if (!wnd) return;
    ::Sleep(700);
    char shot[64];
    std::snprintf(shot, sizeof(shot), "%ls", name);
    PrintRect(shot, wnd);
    ::Sleep(3000);
    answer(wnd);
  }).detach();
}

void ClickChild(HWND parent, const wchar_t* caption) {
  struct Find {
    const wchar_t* caption;
    HWND found;
  } find{caption, nullptr};
  ::EnumChildWindows(
      parent,
      [](HWND wnd, LPARAM lParam) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lParam);
        wchar_t text[64] = {};
        ::GetWindowTextW(wnd, text, 64);
        if (wcscmp(text, f->caption) != 0) return TRUE;
        f->found = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  if (find.found) ::PostMessageW(find.found, BM_CLICK, 0, 0);
}

}  // namespace

int wmain() {
  UseProgramInstance();
  tk::Application().Initialize();
  CreateProgramForms();
  MainWindow->Show();
  // A few entries a user might gather (system folders are refused when added, with a message).
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"Old tax papers";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  for (const wchar_t* name : {L"\\2019 return.pdf", L"\\Bank statements.xlsx", L"\\Passwords.txt"}) {
    const std::wstring file = folder + name;
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char data[4096] = {};
    DWORD written = 0;
    if (h != INVALID_HANDLE_VALUE) ::WriteFile(h, data, sizeof(data), &written, nullptr), ::CloseHandle(h);
  }
  MainWindow->AddFolderEntry(folder);
  MainWindow->AddFileEntry(folder + L"\\Passwords.txt");
  MainWindow->AddFileEntry(folder + L"\\Bank statements.xlsx");
  PrintRect("main", MainWindow->Handle());
  for (int page = 0; page < 3; ++page) {
    MainWindow->pages->SetActivePageIndex(page);
    Hold(3000);
  }
  MainWindow->pages->SetActivePageIndex(0);
  MainWindow->settingsItem->Click();
  PrintRect("options", OptionsDialog->Handle());
  Hold(3000);
  OptionsDialog->Hide();

  // A target that is refused, with the reason.
  AnswerWhenShown(L"refusal", L"", [](HWND wnd) { ::PostMessageW(wnd, WM_COMMAND, IDOK, 0); }, true);
  Hold(200);
  MainWindow->AddFolderEntry(L"C:\\windows");
  Hold(500);

  // Start asks first; answered No.
  OptionsDialog->askBeforeShredding->SetChecked(true);
  OptionsDialog->shredSilently->SetChecked(false);
  AnswerWhenShown(L"question", L"Confirm destruction", [](HWND wnd) { ::PostMessageW(wnd, TDM_CLICK_BUTTON, IDNO, 0); });
  MainWindow->startShredButton->Press();
  Hold(500);

  // The same job answered Yes, at 35 passes, on a larger file: the progress window mid-job,
  // then Cancel.
  const std::wstring big = folder + L"\\Scans of passports.zip";
  {
    HANDLE h = ::CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<char> block(1 << 20, 'p');
    DWORD written = 0;
    for (int i = 0; i < 48 && h != INVALID_HANDLE_VALUE; ++i) ::WriteFile(h, block.data(), DWORD(block.size()), &written, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  MainWindow->AddFileEntry(big);
  MainWindow->fileSecurityLevelList->SetItemIndex(3);
  std::thread([] {
    if (HWND question = WaitForWindow(L"Confirm destruction")) ::PostMessageW(question, TDM_CLICK_BUTTON, IDYES, 0);
  }).detach();
  AnswerWhenShown(L"progress", L"Tamberlock (", [](HWND wnd) { ClickChild(wnd, L"&Cancel"); });
  std::thread([] {
    ::Sleep(2000);
    if (HWND report = WaitForWindow(L"Report", false, 2000)) ::PostMessageW(report, WM_CLOSE, 0, 0);
  }).detach();
  MainWindow->startShredButton->Press();
  Hold(1500);

  // A file another program holds open survives: the report names it with its reason and
  // offers to shred it at the next sign-in.
  Hold(3000);
  MainWindow->fileSecurityLevelList->SetItemIndex(0);
  ::CreateDirectoryW(folder.c_str(), nullptr);  // the job above destroyed it
  const std::wstring held = folder + L"\\Letter to the lawyer.docx";
  HANDLE holder = ::CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (holder != INVALID_HANDLE_VALUE) ::WriteFile(holder, "draft", 5, &written, nullptr);
  MainWindow->AddFileEntry(held);
  std::thread([] {
    if (HWND question = WaitForWindow(L"Confirm destruction")) ::PostMessageW(question, TDM_CLICK_BUTTON, IDYES, 0);
  }).detach();
  AnswerWhenShown(L"survivors-report", L"Report", [](HWND wnd) { ::PostMessageW(wnd, WM_CLOSE, 0, 0); });
  MainWindow->startShredButton->Press();
  Hold(4500);
  if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
  return 0;
}
