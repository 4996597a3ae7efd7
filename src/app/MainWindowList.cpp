// Main window: the shred list: adding files, folders, drops and parameters; removing entries.
#include "app/Icons.h"
#include "app/MainWindow.h"
#include "dialogs/MessageDialog.h"
#include "engine/PassData.h"
#include "fsutil/ProtectedPaths.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <algorithm>
#include <cstdio>

using namespace tk;

std::wstring NameOfPath(const std::wstring& path) {
  const auto pos = path.find_last_of(L"\\:");
  return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

namespace {

// The size as the file's directory entry records it. Nothing is opened for its data, so a
// file another program holds shows its size, and that program is never locked out.
bool FileSizeOfEntry(const std::wstring& path, int64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  DWORD attributes = 0, high = 0, low = 0;
  if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    attributes = data.dwFileAttributes, high = data.nFileSizeHigh, low = data.nFileSizeLow;
  } else {
    // Some files in use (a page file) refuse even that; their folder's listing still has them.
    // A name with wildcards would list other files.
    if (path.find_first_of(L"*?") != std::wstring::npos) return false;
    WIN32_FIND_DATAW found{};
    UniqueFindHandle find(::FindFirstFileW(path.c_str(), &found));
    if (!find) return false;
    attributes = found.dwFileAttributes, high = found.nFileSizeHigh, low = found.nFileSizeLow;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  size = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  return true;
}

}  // namespace

std::wstring FormatFileSize(const std::wstring& path) {
  int64_t s = 0;
  if (!FileSizeOfEntry(path, s)) return fsutil::TranslateText(L"Unable to open file ") + path;
  if (s < 1024) return std::to_wstring(s) + L" bytes";
  struct Unit { int64_t limit; double divisor; const wchar_t* name; };
  static constexpr Unit kUnits[] = {{1048576LL, 1024.0, L"KB"},
                                    {1073741824LL, 1048576.0, L"MB"},
                                    {1099511627776LL, 1073741824.0, L"GB"},
                                    {INT64_MAX, 1099511627776.0, L"TB"}};
  for (const Unit& u : kUnits) {
    if (s < u.limit || u.limit == INT64_MAX) {
      wchar_t text[64];
      std::swprintf(text, 64, L"%.2f", double(s) / u.divisor);
      std::wstring value = text;
      const auto dot = value.find(L'.');
      if (dot != std::wstring::npos) value.replace(dot, 1, UserDecimalSeparator());
      return value + L" " + u.name;
    }
  }
  return {};
}

bool GetFolderTimeStamp(const std::wstring& path, SYSTEMTIME& localTime) {
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle find(::FindFirstFileW(path.c_str(), &fd));
  if (!find) return false;
  FILETIME local{};
  return ::FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local) && ::FileTimeToSystemTime(&local, &localTime);
}

namespace {

std::wstring ShortDate(const SYSTEMTIME& t) {
  wchar_t text[128] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, text, 128, nullptr);
  return text;
}

// "dddd, d. mmmm yyyy, hh:mm:ss" with the user's day and month names.
std::wstring LongDateTime(const SYSTEMTIME& t) {
  wchar_t date[128] = {}, time[64] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, L"dddd, d. MMMM yyyy", date, 128, nullptr);
  ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, L"HH':'mm':'ss", time, 64);
  return std::wstring(date) + L", " + time;
}

// The file's last-write time as a local DOS date-time would keep it (two-second steps).
bool FileAgeDate(const std::wstring& path, SYSTEMTIME& out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  FILETIME local{};
  WORD dosDate = 0, dosTime = 0;
  return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
         ::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
         ::FileTimeToDosDateTime(&local, &dosDate, &dosTime) && ::DosDateTimeToFileTime(dosDate, dosTime, &local) &&
         ::FileTimeToSystemTime(&local, &out);
}

}  // namespace

namespace {

// "C:\Some\Folder\" and "c:\some\folder" are one path; "C:\" keeps its separator.
std::wstring PathKey(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  if (!path.empty())
    ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

}  // namespace

namespace {

// A drive's root or a folder the system needs is refused, saying why and what to use
// instead. True when refused.
bool RefuseProtectedTarget(const std::wstring& path) {
  const std::wstring reason = fsutil::ProtectedPathReason(path);
  if (reason.empty()) return false;
  dialogs::ShowMessageDialog(path + fsutil::TranslateText(L" was not added: ") + reason + L".", dialogs::mtWarning,
                             dialogs::Buttons({dialogs::mbOK}), 0);
  return true;
}

}  // namespace

namespace {

// Explorer starts the program once per chosen item (a hundred at once, say): the question
// waits until the paths have stopped arriving for the timer's interval, and then names them all.
void RestartQuietPeriod(TTimer& timer) {
  timer.SetEnabled(false);
  timer.SetEnabled(true);
}

}  // namespace

TListItem* TMainWindow::FindEntry(const std::wstring& path) const {
  const std::wstring key = PathKey(path);
  for (int i = 0; i < shredList->Count(); ++i)
    if (PathKey(shredList->Items(i)->Caption()) == key) return shredList->Items(i);
  return nullptr;
}

void TMainWindow::AddFileEntry(const std::wstring& path) {
  if (RefuseProtectedTarget(path)) return;
  if (FindEntry(path)) return;  // each path once: the entry already there stays
  TListItem* item = shredList->AddItem();
  item->SetImageIndex(iiFile);
  item->SetGroupID(1);
  item->SetCaption(path);
  item->AddSubItem(NameOfPath(path));
  SYSTEMTIME t{};
  item->AddSubItem(FileAgeDate(path, t) ? ShortDate(t) : std::wstring());
  item->AddSubItem(FormatFileSize(path));
}

void TMainWindow::AddFolderEntry(const std::wstring& path) {
  if (RefuseProtectedTarget(path)) return;
  if (FindEntry(path)) return;
  TListItem* item = shredList->AddItem();
  item->SetGroupID(0);
  item->SetCaption(path);
  item->SetImageIndex(iiFolder);
  item->AddSubItem(NameOfPath(path));
  SYSTEMTIME t{};
  item->AddSubItem(GetFolderTimeStamp(path, t) ? LongDateTime(t) : std::wstring());
}

void TMainWindow::HandleParam(const std::wstring& Param) {
  if (HandleShellSwitch(Param)) return;  // the Recycle Bin's and the drives' verbs
  if (RefuseProtectedTarget(Param)) return;
  if (TListItem* listed = FindEntry(Param)) {
    // Already listed: that entry stays, and the question still names it.
    if (std::find(FHandedOverEntries.begin(), FHandedOverEntries.end(), listed) == FHandedOverEntries.end() &&
        std::find(FAskedEntries.begin(), FAskedEntries.end(), listed) == FAskedEntries.end())
      FHandedOverEntries.push_back(listed);
    RestartQuietPeriod(*confirmTimer);
    return;
  }
  TListItem* item = shredList->AddItem();
  shredList->SetGroupView(false);  // an entry without a group must stay visible
  item->SetImageIndex(iiFile);
  item->SetCaption(Param);
  FHandedOverEntries.push_back(item);  // the next question names it
  RestartQuietPeriod(*confirmTimer);
}

void TMainWindow::OnAddFilesClick(TComponent*) {
  openDialog->SetMultiSelect(true);
  if (!openDialog->Execute(Handle())) return;
  for (const auto& f : openDialog->Files()) AddFileEntry(f);
}

void TMainWindow::OnAddFolderClick(TComponent*) {
  TFolderDialog dialog;
  if (dialog.Execute(Handle())) AddFolderEntry(dialog.Folder());
}

void TMainWindow::OnFileDropped(TComponent*, const std::wstring& DropItem, POINT) { AddFileEntry(DropItem); }

void TMainWindow::OnFolderDropped(TComponent*, const std::wstring& DropItem, POINT) { AddFolderEntry(DropItem); }

// A running job owns its entries: they stay until it has processed them.
void TMainWindow::RemoveSelectedEntries() {
  if (FJobRunning) return;
  std::vector<TListItem*> selected;
  for (int i = 0; i < shredList->Count(); ++i)
    if (shredList->Items(i)->Selected()) selected.push_back(shredList->Items(i));
  RemoveEntries(selected);
}

void TMainWindow::ClearList() {
  if (FJobRunning) return;
  std::vector<TListItem*> all;
  for (int i = 0; i < shredList->Count(); ++i) all.push_back(shredList->Items(i));
  ForgetEntries(all);
  shredList->Clear();
}
