// The progress window as the engine's progress.
#include "dialogs/DialogProgress.h"

#include "dialogs/ProgressDialog.h"
#include "toolkit/Application.h"

TDialogProgress::TDialogProgress() : FDialog(std::make_unique<dialogs::TProgressDialog>()) {
  FDialog->SetShowTimeRemaining(true);
}

TDialogProgress::~TDialogProgress() = default;

// A window's caption is painted again at every change: the small files of a job would spend
// more on their captions than on their data. In a job a new caption shows at once when the
// last one has been up for a quarter of a second, otherwise with the next update after that.
void TDialogProgress::SetTitle(const std::wstring& title) {
  FPendingTitle = title;
  FTitlePending = true;
  ShowTitleWhenDue(false);
}

void TDialogProgress::ShowTitleWhenDue(bool now) {
  if (!FTitlePending) return;
  const ULONGLONG tick = ::GetTickCount64();
  if (!now && FInJob && FDialog->Visible() && tick - FTitleShownAt < kTitleIntervalMs) return;
  FDialog->SetTitle(FPendingTitle);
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
