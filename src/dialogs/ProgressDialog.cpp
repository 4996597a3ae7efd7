// TProgressDialog: layout, percent progress, time-remaining estimate and the cancel flow.
#include "dialogs/ProgressDialog.h"

#include "dialogs/MessageDialog.h"
#include "fsutil/Text.h"
#include "dialogs/FormHelpers.h"
#include "toolkit/Application.h"

#include <algorithm>
#include <cmath>

namespace dialogs {

using namespace tk;

TProgressDialog::TProgressDialog(TComponent* AOwner) : TDialogForm(AOwner) {
  SetCaption(L"Progress");
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(biMinimize);
  SetDesignClientSize(383, 101);

  // The status panel sits on top and the bar panel fills the rest, so hiding the top panel lets
  // the window shrink by its height.
  statusPanel = new TPanel(this, this);
  statusPanel->SetName(L"pnlStatusText");
  statusPanel->SetDesignBounds(0, 0, 383, 29);
  statusPanel->SetAlign(alTop);
  statusLabel = new TTruncatingLabel(this, statusPanel);
  statusLabel->SetName(L"lblStatus");
  statusLabel->SetDesignBounds(5, 8, 0, 13);
  fileLabel = new TTruncatingLabel(this, statusPanel);
  fileLabel->SetName(L"lblFile");
  fileLabel->SetDesignBounds(5, 26, 0, 13);
  fileLabel->SetShortensPath(true);
  fileLabel->SetVisible(false);

  barPanel = new TPanel(this, this);
  barPanel->SetName(L"pnlProgressBar");
  barPanel->SetDesignBounds(0, 29, 383, 72);
  barPanel->SetAlign(alClient);
  // Both bars fill the same placeholder; SetIndeterminate shows one and hides the other.
  barPlaceholder = new TPanel(this, barPanel);
  barPlaceholder->SetName(L"pnlProgressBarPlaceholder");
  barPlaceholder->SetDesignBounds(5, 10, 371, 21);
  barPlaceholder->SetAnchors(akLeft | akRight | akBottom);
  overallBar = new TProgressBar(this, barPlaceholder);
  overallBar->SetName(L"pgbOverall");
  marqueeBar = new TMarqueeProgressBar(this, barPlaceholder);
  marqueeBar->SetName(L"pgbIndeterminate");
  remainingCaption = new TLabel(this, barPanel);
  remainingCaption->SetName(L"lblEstTimeRemainText");
  remainingCaption->SetDesignBounds(12, 40, 0, 13);
  remainingCaption->SetCaption(fsutil::TranslateText(L"Estimated time remaining:"));
  remainingLabel = new TLabel(this, barPanel);
  remainingLabel->SetName(L"lblEstTimeRemaining");
  // Right of its caption even where the font is wider than the design's.
  remainingLabel->SetDesignBounds(140, 40, 0, 13);
  remainingLabel->SetLeft(std::max(remainingLabel->Left(),
                                        remainingCaption->Left() + remainingCaption->Width() + Scale(4)));
  cancelButton = new TButton(this, barPanel, fsutil::TranslateText(L"&Cancel"));
  cancelButton->SetName(L"pbCancel");
  cancelButton->SetDesignBounds(301, 37, 75, 25);
  cancelButton->SetAnchors(akLeft | akRight | akBottom);
  cancelButton->SetDefault(true);
  cancelButton->SetCancel(true);
  cancelButton->SetOnClick([this](TComponent* s) { OnCancelClick(s); });

  ClearPanel(barPlaceholder);
  overallBar->SetAlign(alClient);
  marqueeBar->SetAlign(alClient);
  marqueeBar->SetVisible(false);
  // By default Cancel only sets the flag and leaves the modal result alone.
  FCancelSetsModalResult = false;

  SetOnCreate([this](TComponent* s) { FormCreate(s); });
  SetOnShow([this](TComponent* s) { FormShow(s); });
  // Called after both handlers are attached and every control is built.
  DoCreate();
}

// A FILETIME counts 100 ns ticks. Dividing by 10000 gives milliseconds, and a day has 86400000 of
// them, so one second is 1/86400 day. UpdatePosition uses only differences of these values.
double TProgressDialog::LocalNowInDays() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  FILETIME ft{};
  ::SystemTimeToFileTime(&st, &ft);
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  return static_cast<double>(ticks / 10000) / 86400000.0;  // whole milliseconds
}

void TProgressDialog::FormCreate(TComponent*) {
  ResetControls();
  // The design includes the status line; a new dialog starts without it.
  FShowStatusText = true;
  // Because the flag was forced to true, this call sees a change and shrinks the window by the
  // status panel's height.
  SetShowStatusText(false);
}

void TProgressDialog::ResetControls() {
  cancelButton->SetEnabled(true);
  Cancel = false;
  for (TPanel* p : {statusPanel, barPanel}) {
    p->SetCaption(std::wstring());
    p->SetBevelInner(bvNone);
    p->SetBevelOuter(bvNone);
  }
  statusLabel->SetCaption(std::wstring());
  statusLabel->SetAutoSize(false);
  // At design size this is 383 less twice the left of 5, or 373, which leaves an equal margin on
  // each side.
  statusLabel->SetWidth(statusPanel->Width() - 2 * statusLabel->Left());
  SetStatusText(std::wstring());
  fileLabel->SetCaption(std::wstring());
  fileLabel->SetAutoSize(false);
  // The file line takes the same width, so both lines cut off at the same edge.
  fileLabel->SetWidth(statusLabel->Width());
  remainingLabel->SetCaption(fsutil::TranslateText(L"estimating"));
  remainingCaption->SetVisible(false);
  remainingLabel->SetVisible(false);
}

void TProgressDialog::FormShow(TComponent*) { FStartTime = Now(); }

void TProgressDialog::Reset() {
  // A dialog on screen stays there: one window serves file after file of a job.
  FConfirmCancel = false;
  FCancelSetsModalResult = false;
  // A zero maximum makes UpdateI64Progress leave the bar's position alone until a new range is
  // set.
  FI64Min = FI64Max = FI64Position = 0;
  FShowTimeRemaining = false;
  SetModalResult(mrNone);
  SetIndeterminate(false);
  overallBar->SetMin(0);
  overallBar->SetMax(100);
  overallBar->SetPosition(0);
  // The status text is hidden before the file line, so the window shrinks once by the whole panel
  // and the file toggle then resizes only the hidden panel.
  SetShowStatusText(false);
  SetShowFileText(false);
  ResetControls();
  FStartTime = Now();
}

// Unlike Reset, this leaves the bar's range, the lines shown and the marquee state as they are.
void TProgressDialog::Restart() {
  Cancel = false;
  cancelButton->SetEnabled(true);
  SetModalResult(mrNone);
  FI64Min = FI64Max = FI64Position = 0;
  overallBar->SetPosition(overallBar->Min());
  remainingLabel->SetCaption(fsutil::TranslateText(L"estimating"));
  FStartTime = Now();
}

void TProgressDialog::SetShowTimeRemaining(bool value) {
  FShowTimeRemaining = value;
  remainingCaption->SetVisible(value);
  remainingLabel->SetVisible(value);
}

// The window grows before the panel is shown, and the panel is hidden before the window shrinks;
// the delta is the panel's current height, file line included.
void TProgressDialog::SetShowStatusText(bool value) {
  if (value != FShowStatusText) {
    const int delta = statusPanel->Height();
    if (value) {
      SetHeight(Height() + delta);
      statusPanel->SetVisible(true);
    } else {
      statusPanel->SetVisible(false);
      SetHeight(Height() - delta);
    }
  }
  FShowStatusText = value;
}

// The file line lives in the status panel, which grows (and the window with it) to hold it.
void TProgressDialog::SetShowFileText(bool value) {
  if (value == FShowFileText) return;
  const int delta = Scale(18);
  statusPanel->SetHeight(statusPanel->Height() + (value ? delta : -delta));
  // A hidden status panel takes no share of the window's height, so only the panel changes then.
  if (FShowStatusText) SetHeight(Height() + (value ? delta : -delta));
  fileLabel->SetVisible(value);
  FShowFileText = value;
}

void TProgressDialog::SetIndeterminate(bool value) {
  marqueeBar->SetVisible(value);
  overallBar->SetVisible(!value);
}

void TProgressDialog::UpdateI64Progress() {
  overallBar->SetMin(0);
  overallBar->SetMax(100);
  // A zero maximum means no 64-bit range is in use: the bar's range is still reset to 0..100, but
  // its position stays.
  if (FI64Max == 0) return;
  // A range of nothing is complete: never divide by zero.
  if (FI64Max == FI64Min) {
    UpdatePosition(100);
    return;
  }
  // Multiplying before dividing gives whole percent: min 0, max 2000 and position 500 give 25.
  UpdatePosition(static_cast<int>((FI64Position - FI64Min) * 100 / (FI64Max - FI64Min)));
}

void TProgressDialog::UpdatePosition(int value) {
  const int lo = overallBar->Min(), hi = overallBar->Max();
  // The value is clamped to the bar's range: with 0 to 100, 130 becomes 100 and -5 becomes 0.
  const int position = value > hi ? hi : value < lo ? lo : value;
  if (position != overallBar->Position()) overallBar->SetPosition(position);
  // Nobody reads the estimate of a dialog that is not on screen.
  if (FShowTimeRemaining && Visible()) {
    // Until something is done there is no rate to go by. While work remains the estimate never
    // reads "0 seconds". The 64-bit position gives the finer fraction where it is set.
    std::wstring text = fsutil::TranslateText(L"estimating");
    const double now = Now();
    // With no time passed since the start, the label is left as it is.
    if (now != FStartTime) {
      const double elapsed = now - FStartTime;
      // The 64-bit range is used whenever its maximum is above its minimum; otherwise the bar's
      // own range is used.
      const bool wide = FI64Max > FI64Min;
      const double done = wide ? static_cast<double>(FI64Position - FI64Min) : overallBar->Position() - overallBar->Min();
      const double left = wide ? static_cast<double>(FI64Max - FI64Position) : overallBar->Max() - overallBar->Position();
      if (done > 0) {
        // Elapsed time per unit done, times the units left: 30 s for 25 of 100 gives 30 / 25 * 75
        // = 90 s, shown as "1 minutes, 30 seconds".
        double remaining = elapsed / done * std::max(left, 0.0);
        // The floor is one second, which is 1/86400 of a day.
        if (left > 0) remaining = std::max(remaining, 1.0 / 86400.0);
        // Only whole days are kept here, in 16 bits; the fraction becomes hours, minutes and
        // seconds below.
        const auto days = static_cast<uint16_t>(static_cast<int64_t>(remaining));
        const double fraction = remaining - std::trunc(remaining);
        const int64_t ms = std::llround(std::fabs(fraction) * 86400000.0);
        const int hours = static_cast<int>(ms / 3600000 % 24);
        const int minutes = static_cast<int>(ms / 60000 % 60);
        const int seconds = static_cast<int>(ms / 1000 % 60);
        if (days != 0)
          text = fsutil::SubstituteParams(fsutil::TranslateText(L"%1 days, %2 hours"), {int(days), hours});
        else if (hours != 0)
          text = fsutil::SubstituteParams(fsutil::TranslateText(L"%1 hours, %2 minutes"), {hours, minutes});
        else if (minutes != 0)
          text = fsutil::SubstituteParams(fsutil::TranslateText(L"%1 minutes, %2 seconds"), {minutes, seconds});
        else
          text = fsutil::SubstituteParams(fsutil::TranslateText(L"%1 seconds"), {seconds});
      }
      if (text != remainingLabel->Caption()) remainingLabel->SetCaption(text);
    }
  }
  // Repainting and emptying the queue costs more than a fast write: do it every few
  // milliseconds, which keeps Cancel just as responsive.
  const ULONGLONG tick = ::GetTickCount64();
  // A zero FLastPump means no pump has happened yet, so the first update always pumps; later
  // updates within 15 ms return here.
  if (tick - FLastPump < kPumpIntervalMs && FLastPump != 0) return;
  FLastPump = tick;
  if (::IsWindowVisible(Handle())) PaintChanges();
  // A pending click on Cancel runs OnCancelClick here.
  Application().ProcessMessages();
}

void TProgressDialog::OnCancelClick(TComponent*) {
  Cancel = true;
  // The button is disabled so a second click cannot run this again before Reset or Restart.
  cancelButton->SetEnabled(false);
  // The box is modal and shown from inside the click, so the work that pumped the messages waits
  // until it is closed.
  if (FConfirmCancel) ShowInfoMessage(fsutil::TranslateText(L"Operation cancelled by user"));
  if (FCancelSetsModalResult) SetModalResult(mrCancel);
}

}  // namespace dialogs
