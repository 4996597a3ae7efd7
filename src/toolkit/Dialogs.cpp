// File-open and folder-picker dialogs over IFileOpenDialog.
#include "toolkit/Dialogs.h"

#include "fsutil/Handles.h"

#include <shlwapi.h>
#include <shobjidl.h>

namespace tk {

namespace {

std::wstring PathOf(IShellItem* item) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
    result = path;
    ::CoTaskMemFree(path);
  }
  return result;
}

// In a folder picker, a path typed into the name box and confirmed (Enter) first opens that
// folder in the dialog instead of choosing it, so the user sees what it holds; confirming the
// same path again chooses it. A name picked in the folder shown is chosen as usual.
class TTypedPathOpensFolder final : public IFileDialogEvents {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
      *object = static_cast<IFileDialogEvents*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // It lives on the stack for the dialog's run.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override {
    PWSTR name = nullptr;
    if (FAILED(dialog->GetFileName(&name)) || !name) return S_OK;
    std::wstring typed = name;
    ::CoTaskMemFree(name);
    if (typed.find_first_of(L"\\/:") == std::wstring::npos) return S_OK;
    if (::PathIsRelativeW(typed.c_str())) {
      ComPtr<IShellItem> current;
      if (FAILED(dialog->GetFolder(current.Put()))) return S_OK;
      const std::wstring folder = PathOf(current.Get());
      if (folder.empty()) return S_OK;
      typed = folder + (folder.back() == L'\\' ? L"" : L"\\") + typed;
    }
    ComPtr<IShellItem> item;
    if (FAILED(::SHCreateItemFromParsingName(typed.c_str(), nullptr, IID_IShellItem,
                                             reinterpret_cast<void**>(item.Put()))))
      return S_OK;  // the dialog says what is wrong with it
    SFGAOF attributes = 0;
    if (FAILED(item->GetAttributes(SFGAO_FOLDER, &attributes)) || !(attributes & SFGAO_FOLDER)) return S_OK;
    if (_wcsicmp(typed.c_str(), FOpened.c_str()) == 0) return S_OK;  // opened, and confirmed again
    FOpened = typed;
    dialog->SetFolder(item.Get());
    dialog->SetFileName(typed.c_str());
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }

 private:
  std::wstring FOpened;  // the typed folder opened by the last confirmation
};

// Runs the dialog with the given options; the items chosen, or none.
std::vector<std::wstring> RunOpenDialog(HWND owner, const std::wstring& title, FILEOPENDIALOGOPTIONS extra) {
  std::vector<std::wstring> paths;
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.Put()))))
    return paths;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_NODEREFERENCELINKS | extra);
  if (!title.empty()) dialog->SetTitle(title.c_str());
  TTypedPathOpensFolder typedPathOpens;
  DWORD cookie = 0;
  const bool advised = (extra & FOS_PICKFOLDERS) && SUCCEEDED(dialog->Advise(&typedPathOpens, &cookie));
  const HRESULT shown = dialog->Show(owner);
  if (advised) dialog->Unadvise(cookie);
  if (shown != S_OK) return paths;
  ComPtr<IShellItemArray> items;
  if (FAILED(dialog->GetResults(items.Put()))) return paths;
  DWORD count = 0;
  items->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(items->GetItemAt(i, item.Put())))
      if (std::wstring p = PathOf(item.Get()); !p.empty()) paths.push_back(p);
  }
  return paths;
}

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
  auto paths = RunOpenDialog(owner, FTitle, FOS_FILEMUSTEXIST | (FMultiSelect ? FOS_ALLOWMULTISELECT : 0));
  if (paths.empty()) return false;
  FFiles = std::move(paths);
  return true;
}

bool TFolderDialog::Execute(HWND owner) {
  auto paths = RunOpenDialog(owner, FTitle, FOS_PICKFOLDERS | FOS_PATHMUSTEXIST);
  if (paths.empty()) return false;
  FFolder = paths.front();
  return true;
}

}  // namespace tk
