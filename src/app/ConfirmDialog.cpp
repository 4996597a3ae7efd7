// Confirmation dialog: topmost, names the handed-over entries and their size; "&Yes" destroys
// them, "&No" takes them out of the list and hides to the tray.
#include "app/ConfirmDialog.h"

#include "fsutil/ReparsePoints.h"

#include "app/Icons.h"
#include "app/MainWindow.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <algorithm>

using namespace tk;

TConfirmDialog* ConfirmDialog = nullptr;

namespace {

// Design sizes (96 DPI) of the dialog without a list, as it has always been.
constexpr int kDesignWidth = 431, kDesignHeight = 153;
constexpr int kListLeft = 88, kListTop = 64, kMargin = 12;
constexpr int kButtonWidth = 102, kButtonHeight = 30, kButtonGap = 10;
constexpr int kMaxDesignWidth = 640;

std::wstring WithoutTrailingSeparator(const std::wstring& path) {
  std::wstring p = path;
  while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return p;
}

// "report.docx" and "C:\Users\me"; a drive root is its own name, with no folder.
void SplitPath(const std::wstring& path, std::wstring& name, std::wstring& folder) {
  const std::wstring p = WithoutTrailingSeparator(path);
  const auto slash = p.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == p.size()) {
    name = p;
    folder.clear();
    return;
  }
  name = p.substr(slash + 1);
  folder = p.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // "C:\", not "C:"
}

// A window's device context with the window's font selected; both are given back at the end.
class TWindowDC {
 public:
  explicit TWindowDC(HWND wnd)
      : FWnd(wnd),
        FDC(::GetDC(wnd)),
        FOldFont(::SelectObject(FDC, reinterpret_cast<HFONT>(::SendMessageW(wnd, WM_GETFONT, 0, 0)))) {}
  ~TWindowDC() {
    ::SelectObject(FDC, FOldFont);
    ::ReleaseDC(FWnd, FDC);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HWND FWnd;
  HDC FDC;
  HGDIOBJ FOldFont;
};

int64_t SizeOfTree(const std::wstring& folder) {
  int64_t total = 0;
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return 0;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    // What a link points to is not destroyed, nor is a reparse point that is no link.
    if (fsutil::ClassifyFindData(fd) != fsutil::TReparseKind::None) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      total += SizeOfTree(folder + L"\\" + name);
    else
      total += (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  } while (::FindNextFileW(find.Get(), &fd));
  return total;
}

}  // namespace

std::vector<std::wstring> AskedEntryLines(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> lines;
  // Every entry is named: "&Yes" destroys exactly what the list shows (it scrolls past ten).
  for (const std::wstring& path : paths) {
    std::wstring name, folder;
    SplitPath(path, name, folder);
    lines.push_back(folder.empty() ? name : name + L" (" + folder + L")");
  }
  return lines;
}

int64_t TotalSizeOf(const std::vector<std::wstring>& paths) {
  // An entry inside another listed folder goes with that folder: it counts once.
  auto inside = [&paths](const std::wstring& path) {
    for (const auto& other : paths) {
      const std::wstring folder = WithoutTrailingSeparator(other) + L"\\";
      if (path.size() > folder.size() && _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0) return true;
    }
    return false;
  };
  int64_t total = 0;
  for (const auto& path : paths) {
    if (inside(path)) continue;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      total += SizeOfTree(WithoutTrailingSeparator(path));
    else
      total += (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return total;
}

TConfirmDialog::TConfirmDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(L"confirm");
  SetCaption(fsutil::TranslateText(L"Confirm"));
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetDesignClientSize(kDesignWidth, kDesignHeight);

  auto* picture = new TLabel(this, this);
  ::SetWindowLongW(picture->Handle(), GWL_STYLE, ::GetWindowLongW(picture->Handle(), GWL_STYLE) | SS_ICON);
  picture->SetAutoSize(false);
  picture->SetDesignBounds(16, 16, 64, 64);
  ::SendMessageW(picture->Handle(), STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_WARNING)), 0);
  questionLabel = new TLabel(this, this);
  questionLabel->SetAutoSize(false);
  questionLabel->SetDesignBounds(88, 24, 336, 36);
  questionLabel->SetCaption(
      fsutil::TranslateText(L"Are you sure you want to permanently delete the selected\r\n file(s) or folder(s)?"));
  entryList = new TListBox(this, this);
  entryList->SetName(L"entryList");
  entryList->SetVisible(false);
  totalLabel = new TLabel(this, this);
  totalLabel->SetName(L"totalLabel");
  totalLabel->SetAutoSize(false);
  totalLabel->SetVisible(false);
  yesButton = new TButton(this, this, fsutil::TranslateText(L"&Yes"));
  yesButton->SetName(L"yesButton");
  yesButton->SetDesignBounds(205, 111, kButtonWidth, kButtonHeight);
  yesButton->SetOnClick([this](TComponent* s) { OnYesClick(s); });
  noButton = new TButton(this, this, fsutil::TranslateText(L"&No"));
  noButton->SetName(L"noButton");
  noButton->SetDesignBounds(317, 111, kButtonWidth, kButtonHeight);
  noButton->SetDefault(true);  // Enter never destroys anything by accident
  noButton->SetCancel(true);
  noButton->SetOnClick([this](TComponent* s) { OnNoClick(s); });
  SetOnShow([this](TComponent* s) { FormShow(s); });
  // The close box answers nothing: the entries stay in the list for "Start".
  SetOnClose([](TComponent*, TCloseAction&) {
    if (MainWindow) MainWindow->SetQuestionAside();
  });
  DoCreate();
}

std::wstring TConfirmDialog::FittedLine(const std::wstring& name, const std::wstring& folder) const {
  const std::wstring whole = name + L" (" + folder + L")";
  TWindowDC dc(entryList->Handle());
  auto widthOf = [&](const std::wstring& text) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  RECT client{};
  ::GetClientRect(entryList->Handle(), &client);
  const int room = client.right - Scale(8);
  if (widthOf(whole) <= room) return whole;
  // "…\Documents\Work" keeps the end of the folder, which tells most; a last folder too
  // long by itself loses its own end as well.
  const int folderRoom = std::max(room - widthOf(name + L" ()"), Scale(60));
  auto shorten = [&](const std::wstring& text, UINT ellipsis) {
    std::wstring buffer = text;
    buffer.resize(buffer.size() + 8);  // room for the ellipsis
    RECT r{0, 0, folderRoom, 100};
    ::DrawTextW(dc.Get(), buffer.data(), -1, &r, ellipsis | DT_MODIFYSTRING | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
  };
  std::wstring shortened = shorten(folder, DT_PATH_ELLIPSIS);
  if (widthOf(shortened) > folderRoom) shortened = shorten(shortened, DT_END_ELLIPSIS);
  return name + L" (" + shortened + L")";
}

void TConfirmDialog::SetPaths(const std::vector<std::wstring>& paths) {
  FPaths = paths;
  entryList->ClearItems();
  const bool listed = !paths.empty();
  entryList->SetVisible(listed);
  totalLabel->SetVisible(listed);
  int clientWidth = Scale(kDesignWidth), buttonsTop = Scale(111);
  if (listed) {
    // Wide enough for the longest line, within reason; longer folders are shortened.
    const std::vector<std::wstring> lines = AskedEntryLines(paths);
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, totalLabel->TextWidth(line));
    clientWidth = std::clamp(Scale(kListLeft + kMargin + 8) + widest, Scale(kDesignWidth), Scale(kMaxDesignWidth));
    const int itemHeight = static_cast<int>(::SendMessageW(entryList->Handle(), LB_GETITEMHEIGHT, 0, 0));
    const int shownLines = static_cast<int>(std::min(lines.size(), kNamedEntries));
    const int listHeight = shownLines * itemHeight + ::GetSystemMetrics(SM_CYEDGE) * 2 + 2;
    entryList->SetBounds(Scale(kListLeft), Scale(kListTop), clientWidth - Scale(kListLeft + kMargin), listHeight);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::wstring name, folder;
      SplitPath(paths[i], name, folder);
      entryList->AddItem(!folder.empty() ? FittedLine(name, folder) : lines[i]);
    }
    const int totalTop = Scale(kListTop) + listHeight + Scale(6);
    totalLabel->SetBounds(Scale(kListLeft), totalTop, clientWidth - Scale(kListLeft + kMargin), Scale(16));
    totalLabel->SetCaption(fsutil::TranslateText(L"Total size: ") + fsutil::FormatBytes(TotalSizeOf(paths)));
    buttonsTop = std::max(buttonsTop, totalTop + Scale(16 + 14));
  }
  noButton->SetBounds(clientWidth - Scale(kMargin + kButtonWidth), buttonsTop, Scale(kButtonWidth), Scale(kButtonHeight));
  yesButton->SetBounds(clientWidth - Scale(kMargin + 2 * kButtonWidth + kButtonGap), buttonsTop, Scale(kButtonWidth),
                       Scale(kButtonHeight));
  SetClientSize(clientWidth, buttonsTop + Scale(kButtonHeight + kMargin));
}

void TConfirmDialog::FormShow(TComponent*) {
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TConfirmDialog::OnYesClick(TComponent*) { MainWindow->RunConfirmedJob(); }

void TConfirmDialog::OnNoClick(TComponent*) { MainWindow->DeclineAskedEntries(); }
