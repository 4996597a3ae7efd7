// The progress window as the engine's progress: one window serves every operation of an
// engine, and it keeps the interface alive while the engine works.
#pragma once

#include "dialogs/PathShortening.h"
#include "engine/ShredProgress.h"

#include <memory>
#include <string>

namespace dialogs {
class TProgressDialog;
}

// The progress window, kept between operations (a window costs more than a small file).
class TDialogProgress : public TShredProgress {
 public:
  TDialogProgress();
  ~TDialogProgress() override;
  void SetTitle(const std::wstring& title) override;
  void SetStatusText(const std::wstring& text) override;
  void SetTotal(int64_t total) override;
  int64_t Total() const override;
  void SetDone(int64_t done) override;
  int64_t Done() const override;
  // Also lets the interface handle its messages, at most every few milliseconds (emptying
  // the queue costs more than a small file's pass): that is when a click on Cancel lands.
  bool CancelRequested() const override;
  void Show() override;
  void Hide() override;
  void Reset() override;
  void SetInJob(bool inJob) override { FInJob = inJob; }
  void BeginEntries(int count, int64_t bytes) override;
  void StartEntry(int index, const std::wstring& path) override;
  void EndEntries() override;
  dialogs::TProgressDialog& Dialog() { return *FDialog; }

 private:
  void ShowTitleWhenDue(bool now);
  std::wstring FitTitleToWindow(const std::wstring& title) const;
 public:
  static std::wstring FittedTitle(const std::wstring& title, int width, const dialogs::TTextMeasure& measure);

 private:
  static constexpr unsigned long long kTitleIntervalMs = 250;
  static constexpr unsigned long long kPumpIntervalMs = 15;
  std::unique_ptr<dialogs::TProgressDialog> FDialog;
  std::wstring FPendingTitle;
  bool FTitlePending = false;
  bool FInJob = false;
  unsigned long long FTitleShownAt = 0;
  mutable unsigned long long FLastPump = 0;
  int64_t FTotal = 0, FDone = 0;
  // The whole job: its entries and bytes, what the passes before the current one wrote.
  bool FEntries = false;
  int FEntryCount = 0, FEntryIndex = 0;
  int64_t FJobBytes = 0, FJobDoneBefore = 0;
  unsigned long long FJobTextAt = 0;
  void ShowJobPosition(bool now);
};

