// The program's own icons from its resources, with the shell's stock icons where a module
// (a test program) carries none.
#include "app/Icons.h"

#include "app/res/resource.h"
#include "fsutil/Handles.h"
#include "toolkit/ImgList.h"
#include "toolkit/WinControl.h"

#include <shellapi.h>

namespace {

// Asks the shell for the stock icon at its large or small size; when that fails or yields no icon,
// a copy of the generic application icon is returned instead, so the caller gets a handle it owns
// in both cases.
HICON StockIcon(SHSTOCKICONID id, bool large) {
  SHSTOCKICONINFO info{};
  info.cbSize = sizeof(info);
  if (SUCCEEDED(::SHGetStockIconInfo(id, SHGSI_ICON | (large ? SHGSI_LARGEICON : SHGSI_SMALLICON), &info)) && info.hIcon)
    return info.hIcon;
  return ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION));
}

// Loads from the running program's own resources at exactly `size` pixels; a module without that
// resource yields null, which is what sends IconFor to the stock icon.
HICON OwnIcon(int id, int size) {
  return static_cast<HICON>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// Sizes above 16 take the shell's large stock icon: 16 gets the small one, 20 or 32 the large.
HICON IconFor(int id, SHSTOCKICONID fallback, int size) {
  if (HICON own = OwnIcon(id, size)) return own;
  return StockIcon(fallback, size > 16);
}

}  // namespace

// Adds one icon per index from 0 through iiShield, in index order, so each icon lands at its
// index; indices other than folder, disk and shield get the file icon.
void LoadProgramIcons(tk::TImageList& list) {
  for (int i = 0; i <= iiShield; ++i) {
    int id = IDI_FILE;
    SHSTOCKICONID stock = SIID_DOCNOASSOC;
    if (i == iiFolder) id = IDI_FOLDER, stock = SIID_FOLDER;
    if (i == iiHardDisk) id = IDI_DISK, stock = SIID_DRIVEFIXED;
    if (i == iiShield) id = IDI_SHIELD, stock = SIID_SHIELD;
    tk::UniqueIcon icon(IconFor(id, stock, list.Size()));
    list.AddIcon(icon.Get());
  }
}

// biProgram, and any value the switch does not name, falls through to the program icon.
HICON LoadBigIcon(TBigIcon which) {
  const int size = tk::Scale(32);
  switch (which) {
    case biAddFiles: return IconFor(IDI_ADDFILES, SIID_DOCNOASSOC, size);
    case biAddFolder: return IconFor(IDI_ADDFOLDER, SIID_FOLDER, size);
    case biStart: return IconFor(IDI_START, SIID_DELETE, size);
    case biRefresh: return IconFor(IDI_REFRESH, SIID_DRIVEFIXED, size);
    case biProgram: break;
  }
  return IconFor(IDI_APP, SIID_APPLICATION, size);
}

HICON LoadSmallProgramIcon() { return IconFor(IDI_APP, SIID_APPLICATION, ::GetSystemMetrics(SM_CXSMICON)); }

HICON LoadProgramIcon(int size) { return IconFor(IDI_APP, SIID_APPLICATION, size); }
