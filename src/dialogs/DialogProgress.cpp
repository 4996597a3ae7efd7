// The progress window as the engine's progress.
#include "dialogs/DialogProgress.h"

#include "dialogs/PathShortening.h"
#include "dialogs/ProgressDialog.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"


#include <algorithm>

TDialogProgress::TDialogProgress() : FDialog(std::make_unique<dialogs::TProgressDialog>()) {
  FDialog->SetShowTimeRemaining(true);
}

TDialogProgress::~TDialogProgress() = default;

// A window's caption is painted again at every change: the small files of a job would spend
// more on their captions than on their data. In a job a new caption shows at once when the
// last one has been up for a quarter of a second, otherwise with the next update after that.
// A caption too long for the title bar keeps its start and the file's name, with an ellipsis
// in the middle of the path.
std::wstring TDialogProgress::FittedTitle(const std::wstring& title, int width, const dialogs::TTextMeasure& measure) {
  return dialogs::ShortenTrailingPathToFit(title, width, measure);
}

namespace {

// The caption's own font, as the title bar of a tool window draws it.
class TCaptionFont {
 public:
  TCaptionFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      FFont = ::CreateFontIndirectW(&metrics.lfSmCaptionFont);
  }
  ~TCaptionFont() {
    if (FFont) ::DeleteObject(FFont);
  }
  TCaptionFont(const TCaptionFont&) = delete;
  TCaptionFont& operator=(const TCaptionFont&) = delete;
  HFONT Handle() const { return FFont; }

 private:
  HFONT FFont = nullptr;
};

class TScreenDC {
 public:
  TScreenDC() : FDC(::GetDC(nullptr)) {}
  ~TScreenDC() {
    if (FDC) ::ReleaseDC(nullptr, FDC);
  }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  HDC Handle() const { return FDC; }

 private:
  HDC FDC;
};

}  // namespace

// The room a caption has: the window's width less its frame, its buttons and a margin.
std::wstring TDialogProgress::FitTitleToWindow(const std::wstring& title) const {
  TScreenDC dc;
  TCaptionFont font;
  if (!dc.Handle() || !font.Handle()) return title;
  const HGDIOBJ before = ::SelectObject(dc.Handle(), font.Handle());
  const int buttons = 2 * ::GetSystemMetrics(SM_CXSMSIZE);
  const int frame = 2 * ::GetSystemMetrics(SM_CXFIXEDFRAME);
  const int width = FDialog->Width() - buttons - frame - tk::Scale(12);
  std::wstring fitted = FittedTitle(title, width, [&dc](const std::wstring& text) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  });
  ::SelectObject(dc.Handle(), before);
  return fitted;
}

void TDialogProgress::SetTitle(const std::wstring& text) {
  FPendingTitle = text;
  FTitlePending = true;
  ShowTitleWhenDue(false);
}

// A caption is fitted to the title bar only when it is shown (measuring it takes a font, more
// than a small file costs), and a hidden window's caption waits until the window comes up.
void TDialogProgress::ShowTitleWhenDue(bool now) {
  if (!FTitlePending) return;
  if (!now && !FDialog->Visible()) return;
  const ULONGLONG tick = ::GetTickCount64();
  if (!now && FInJob && tick - FTitleShownAt < kTitleIntervalMs) return;
  FDialog->SetTitle(FitTitleToWindow(FPendingTitle));
  FTitlePending = false;
  FTitleShownAt = tick;
}

void TDialogProgress::SetStatusText(const std::wstring& text) {
  FDialog->SetShowStatusText(!text.empty());
  FDialog->SetStatusText(text);
}

// A hidden window (a silent job) only counts: drawing what nobody sees would cost more than
// a small file's writing.
void TDialogProgress::SetTotal(int64_t total) {
  if (FEntries) {
    // A new pass (or file) of the job: what the last one wrote counts for the job.
    FJobDoneBefore += FDone;
    FTotal = total;
    FDone = 0;
    ShowJobPosition(false);
    return;
  }
  FTotal = total;
  FDone = 0;
  if (!FDialog->Visible()) return;
  ShowTitleWhenDue(false);
  FDialog->Seti64Min(0);
  FDialog->Seti64Max(total);
  FDialog->Seti64Position(0);
}

int64_t TDialogProgress::Total() const { return FTotal; }
void TDialogProgress::SetDone(int64_t done) {
  FDone = done;
  if (FEntries) {
    ShowJobPosition(false);
    return;
  }
  if (!FDialog->Visible()) return;
  ShowTitleWhenDue(false);
  FDialog->Seti64Position(done);
}
int64_t TDialogProgress::Done() const { return FDone; }
bool TDialogProgress::CancelRequested() const {
  const ULONGLONG tick = ::GetTickCount64();
  if (FLastPump == 0 || tick - FLastPump >= kPumpIntervalMs) {
    FLastPump = tick;
    tk::Application().ProcessMessages();
  }
  return FDialog->Cancel;
}
void TDialogProgress::Show() {
  if (FDialog->Visible()) return;  // a pending caption waits for its turn
  ShowTitleWhenDue(true);  // a window coming up shows its caption
  FDialog->Seti64Min(0);
  FDialog->Seti64Max(FTotal);
  FDialog->Seti64Position(FDone);
  FDialog->Show();
}
void TDialogProgress::Hide() { FDialog->Hide(); }

void TDialogProgress::Reset() {
  FTitlePending = false;  // the last operation's caption is of no more interest
  FDialog->Restart();
}

// --- The whole job --------------------------------------------------------------------------

void TDialogProgress::BeginEntries(int count, int64_t bytes) {
  FEntries = true;
  FEntryCount = count;
  FEntryIndex = 0;
  FJobBytes = bytes;
  FJobDoneBefore = 0;
  FTotal = FDone = 0;
  FDialog->Restart();  // the estimate counts from the job's start
  FDialog->SetShowStatusText(true);
  FDialog->SetShowFileText(true);
}

void TDialogProgress::StartEntry(int index, const std::wstring& path) {
  FEntryIndex = index;
  FDialog->SetFileText(path);
  FJobTextAt = 0;
  ShowJobPosition(true);
}

void TDialogProgress::EndEntries() {
  FEntries = false;
  FDialog->SetShowFileText(false);
  FDialog->SetShowStatusText(false);
}

// The bar and the estimate run over the whole job, so they never start again at a new pass;
// the line above them says which entry is in hand and how much of the job is done.
void TDialogProgress::ShowJobPosition(bool now) {
  if (!FDialog->Visible()) return;
  ShowTitleWhenDue(false);
  const int64_t done = FJobDoneBefore + FDone;
  // The passes cover whole clusters, so the job may write a little more than its files hold.
  const int64_t total = std::max(FJobBytes, done + (FEntryIndex + 1 < FEntryCount ? 1 : 0));
  FDialog->Seti64Min(0);
  FDialog->Seti64Max(total);
  FDialog->Seti64Position(done);
  const ULONGLONG tick = ::GetTickCount64();
  if (!now && tick - FJobTextAt < kTitleIntervalMs) return;
  FJobTextAt = tick;
  std::wstring text = fsutil::SubstituteParams(fsutil::TranslateText(L"Entry %1 of %2"), {FEntryIndex + 1, FEntryCount});
  if (FJobBytes > 0)
    text += L", " + fsutil::SubstituteParams(fsutil::TranslateText(L"%1 of %2"),
                                             {fsutil::FormatBytes(done), fsutil::FormatBytes(total)});
  FDialog->SetStatusText(text);
}
