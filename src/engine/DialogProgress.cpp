// The progress window as the engine's progress.
#include "dialogs/ProgressDialog.h"
#include "engine/ShredProgress.h"

// The dialog is owned here and shows the time remaining from the start.
TDialogProgress::TDialogProgress() : FDialog(std::make_unique<dialogs::TProgressDialog>()) {
  FDialog->SetShowTimeRemaining(true);
}

TDialogProgress::~TDialogProgress() = default;

void TDialogProgress::SetTitle(const std::wstring& title) { FDialog->SetTitle(title); }

void TDialogProgress::SetStatusText(const std::wstring& text) {
  // An empty text hides the status line; any other text shows it.
  FDialog->SetShowStatusText(!text.empty());
  FDialog->SetStatusText(text);
}

// Min, max and position are all reset, so a new total always starts the bar empty.
void TDialogProgress::SetTotal(int64_t total) {
  FDialog->Seti64Min(0);
  FDialog->Seti64Max(total);
  FDialog->Seti64Position(0);
}

int64_t TDialogProgress::Total() const { return FDialog->i64Max(); }
void TDialogProgress::SetDone(int64_t done) { FDialog->Seti64Position(done); }
int64_t TDialogProgress::Done() const { return FDialog->i64Position(); }
// Reads the dialog's Cancel flag at the moment of the call; the engine must poll it to notice a
// cancel.
bool TDialogProgress::CancelRequested() const { return FDialog->Cancel; }
void TDialogProgress::Show() { FDialog->Show(); }
void TDialogProgress::Hide() { FDialog->Hide(); }

void TDialogProgress::Reset() { FDialog->Restart(); }
