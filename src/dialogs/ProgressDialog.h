// TProgressDialog: the progress window of long engine operations. Every position update
// repaints it and dispatches pending messages, which is when a click on Cancel is handled.
#pragma once

#include "dialogs/MarqueeProgressBar.h"
#include "dialogs/DialogForm.h"
#include "dialogs/TruncatingLabel.h"
#include "toolkit/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace dialogs {

class TProgressDialog : public TDialogForm {
 public:
  explicit TProgressDialog(tk::TComponent* AOwner = nullptr);
  std::wstring ClassName() const override { return L"TProgressDialog"; }

  // Local wall-clock time in days, millisecond resolution; injectable for exact estimates.
  using TNowFunction = std::function<double()>;
  void SetNowFunction(TNowFunction f) { FNow = std::move(f); }
  static double LocalNowInDays();

  std::wstring Title() const { return Caption(); }
  void SetTitle(const std::wstring& value) { SetCaption(value); }
  void SetMin(int value) { overallBar->SetMin(value); }
  void SetMax(int value) { overallBar->SetMax(value); }
  void SetPosition(int value) { UpdatePosition(value); }
  void SetInversePosition(int value) { UpdatePosition(overallBar->Max() - value); }
  void IncPosition() { UpdatePosition(overallBar->Position() + 1); }

  int64_t i64Min() const { return FI64Min; }
  void Seti64Min(int64_t v) { FI64Min = v; UpdateI64Progress(); }
  int64_t i64Max() const { return FI64Max; }
  void Seti64Max(int64_t v) { FI64Max = v; UpdateI64Progress(); }
  int64_t i64Position() const { return FI64Position; }
  void Seti64Position(int64_t v) { FI64Position = v; UpdateI64Progress(); }
  void Seti64InversePosition(int64_t v) { FI64Position = FI64Max - v; UpdateI64Progress(); }
  void i64IncPosition() { ++FI64Position; UpdateI64Progress(); }

  bool ShowTimeRemaining() const { return FShowTimeRemaining; }
  void SetShowTimeRemaining(bool value);
  bool ShowStatusText() const { return FShowStatusText; }
  void SetShowStatusText(bool value);
  std::wstring StatusText() const { return statusLabel->Caption(); }
  void SetStatusText(const std::wstring& value) { statusLabel->SetCaption(value); }
  // A second status line, for the path in hand (shortened in its middle to fit).
  bool ShowFileText() const { return FShowFileText; }
  void SetShowFileText(bool value);
  std::wstring FileText() const { return fileLabel->Caption(); }
  void SetFileText(const std::wstring& value) { fileLabel->SetCaption(value); }
  void SetConfirmCancel(bool value) { FConfirmCancel = value; }
  bool CancelSetsModalResult() const { return FCancelSetsModalResult; }
  void SetCancelSetsModalResult(bool value) { FCancelSetsModalResult = value; }
  bool Indeterminate() const { return marqueeBar->Visible(); }
  void SetIndeterminate(bool value);
  bool IndeterminateRunning() const { return marqueeBar->Marquee(); }
  void SetIndeterminateRunning(bool value) { marqueeBar->SetMarquee(value); }
  int IndeterminateUpdate() const { return marqueeBar->MarqueeUpdate(); }
  void SetIndeterminateUpdate(int value) { marqueeBar->SetMarqueeUpdate(value); }

  // Puts the dialog back in the state it had after creation, so one window can serve many
  // operations one after another (creating a window costs more than a small file's shredding).
  // A dialog on screen stays on screen, and its time estimate starts again.
  void Reset();

  // Ready for the next operation of the same kind, its layout and texts kept (changing what
  // is on screen costs more than a small file): no cancel, the bar at its start, the estimate
  // starting again.
  void Restart();

  // Set when the user presses Cancel; cleared only by Reset and Restart.
  bool Cancel = false;

  // Components, public as on the form's design.
  tk::TPanel* statusPanel;
  TTruncatingLabel* statusLabel;
  TTruncatingLabel* fileLabel;
  tk::TPanel* barPanel;
  tk::TPanel* barPlaceholder;
  tk::TProgressBar* overallBar;
  TMarqueeProgressBar* marqueeBar;
  tk::TLabel* remainingCaption;
  tk::TLabel* remainingLabel;
  tk::TButton* cancelButton;

  void OnCancelClick(tk::TComponent* Sender);
  void FormCreate(tk::TComponent* Sender);
  void FormShow(tk::TComponent* Sender);
  // Everything a new dialog starts with but its size.
  void ResetControls();

 private:
  void UpdateI64Progress();
  void UpdatePosition(int value);
  double Now() const { return FNow ? FNow() : LocalNowInDays(); }

  bool FShowStatusText = false;
  bool FShowFileText = false;
  bool FConfirmCancel = false;
  int64_t FI64Min = 0;
  int64_t FI64Max = 0;
  int64_t FI64Position = 0;
  bool FShowTimeRemaining = false;
  double FStartTime = 0;
  bool FCancelSetsModalResult = false;
  TNowFunction FNow;
  static constexpr ULONGLONG kPumpIntervalMs = 15;
  ULONGLONG FLastPump = 0;
};

}  // namespace dialogs
