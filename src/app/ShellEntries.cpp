// Registry entries of the shell integration.
#include "app/ShellEntries.h"

#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <stdexcept>

namespace {

// Writes a REG_SZ value; an empty name writes the key's default value. The byte count includes the
// terminating null, so "ab" is sent as (2 + 1) * 2 = 6 bytes.
LSTATUS SetString(HKEY key, const std::wstring& name, const std::wstring& value) {
  return ::RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::wstring ProgramPath() {
  // The zeroed buffer makes the result an empty string when the call writes nothing.
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The quotes keep a program path with blanks as one argument.
std::wstring RunEntryData() { return L"\"" + ProgramPath() + L"\" /start"; }

std::wstring ContextMenuCommand() { return L"\"" + ProgramPath() + L"\" \"%1\""; }

void AddRunEntry(const std::wstring& name, const std::wstring& data) {
  tk::UniqueRegKey key;
  // The Run key is created when it is missing; the handle is closed by the wrapper on every exit,
  // the throws included.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
      ERROR_SUCCESS)
    throw std::runtime_error("Failed to create key " + tk::ToUtf8(kRunKey));
  if (SetString(key.Get(), name, data) != ERROR_SUCCESS)
    throw std::runtime_error("Failed to set data for '" + tk::ToUtf8(name) + "'");
}

void RemoveRunEntry(const std::wstring& name) {
  tk::UniqueRegKey key;
  // Unlike AddRunEntry, this only opens the key, so a missing Run key shows the message instead of
  // creating one.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) {
    dialogs::ShowMessageDialog(fsutil::TranslateText(L"Key not found"), dialogs::mtCustom, dialogs::Buttons({dialogs::mbOK}), 0);
    return;
  }
  ::RegDeleteValueW(key.Get(), name.c_str());
}

bool WriteRegistryString(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& value,
                         HKEY root) {
  // A null root stands for HKEY_CURRENT_USER, as in DeleteKeyAndEmptyParents.
  if (!root) root = HKEY_CURRENT_USER;
  tk::UniqueRegKey key;
  if (::RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  return SetString(key.Get(), valueName, value) == ERROR_SUCCESS;
}

bool DeleteKeyAndEmptyParents(const std::wstring& keyPath, HKEY root) {
  if (!root) root = HKEY_CURRENT_USER;
  // An empty path would name the root itself.
  if (keyPath.empty() || keyPath == L"\\") return false;
  bool deleted = ::RegDeleteTreeW(root, keyPath.c_str()) == ERROR_SUCCESS;
  if (deleted) {
    ::RegDeleteKeyW(root, keyPath.c_str());  // where the tree call left the emptied key itself
    tk::UniqueRegKey gone;
    // The result is true only when the key can no longer be opened after both deletions.
    deleted = ::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, gone.Put()) != ERROR_SUCCESS;
  }
  std::wstring path = keyPath;
  // The parent walk runs even when the key itself could not be deleted. For "A\B\C" it checks
  // "A\B", then "A", and stops once no backslash is left, so the first segment can go too when it
  // is empty.
  for (;;) {
    const auto cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) break;
    path.erase(cut);
    if (path.empty()) break;
    tk::UniqueRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) break;
    DWORD subKeys = 0, values = 0;
    const bool empty = ::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subKeys == 0 && values == 0;
    // The handle is closed before RegDeleteKeyW so that no open handle of ours remains on the key
    // being deleted.
    key.Reset();
    // The walk stops at the first parent that still holds a value or a subkey, or whose
    // information cannot be read.
    if (!empty) break;
    ::RegDeleteKeyW(root, path.c_str());
  }
  return deleted;
}

bool AddContextMenuEntry(const std::wstring& className) {
  // For "*" this is "Software\Classes\*\shell\Tamberlock". The && means MultiSelectModel is
  // written only after the command was.
  const std::wstring verb = std::wstring(kUserClassesKey) + L"\\" + className + L"\\shell\\Tamberlock";
  // With "Player", Explorer offers the verb for any number of chosen items (not only up to
  // 15) and starts the program once per item; the running window gathers them.
  return WriteRegistryString(verb + L"\\command", L"", ContextMenuCommand(), HKEY_CURRENT_USER) &&
         WriteRegistryString(verb, L"MultiSelectModel", L"Player", HKEY_CURRENT_USER);
}

std::wstring RecycleBinCommand() { return L"\"" + ProgramPath() + L"\" /recycle-bin"; }

std::wstring DriveWipeCommand() { return L"\"" + ProgramPath() + L"\" /wipe-free=%1"; }

namespace {

// A verb with its menu text and command under the per-user classes.
bool AddNamedVerb(const std::wstring& className, const std::wstring& text, const std::wstring& command) {
  const std::wstring verb = std::wstring(kUserClassesKey) + L"\\" + className + L"\\shell\\Tamberlock";
  // The key's default value is the menu text, followed by the command subkey. A failed first write
  // skips the second.
  return WriteRegistryString(verb, L"", text, HKEY_CURRENT_USER) &&
         WriteRegistryString(verb + L"\\command", L"", command, HKEY_CURRENT_USER);
}

}  // namespace

bool AddRecycleBinEntry() {
  return AddNamedVerb(kRecycleBinClass, L"Shred Recycle Bin with Tamberlock", RecycleBinCommand());
}

bool AddDriveEntry() { return AddNamedVerb(L"Drive", L"Wipe free space with Tamberlock", DriveWipeCommand()); }

void RemoveContextMenuEntry(const std::wstring& verbKey) {
  // The walk runs inside the per-user classes: it never reaches Software\Classes itself.
  tk::UniqueRegKey classes;
  // Paths are taken relative to the opened classes key. The emptied-parent walk therefore stops at
  // a direct child of Software\Classes, and that key itself is never a candidate.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserClassesKey, 0, KEY_READ | KEY_WRITE | DELETE, classes.Put()) ==
      ERROR_SUCCESS)
    DeleteKeyAndEmptyParents(verbKey, classes.Get());
  // A machine-wide verb from an older install goes too, where the rights allow.
  DeleteKeyAndEmptyParents(verbKey, HKEY_CLASSES_ROOT);
}
