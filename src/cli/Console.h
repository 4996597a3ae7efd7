// The console side of the command-line program: output in the console's own wide characters
// or as UTF-8 when redirected, the progress line, and Ctrl+C.
#pragma once

#include "engine/ShredProgress.h"
#include "fsutil/Text.h"

#include <windows.h>

#include <string>

// Standard output and standard error: WriteConsoleW on a console, UTF-8 otherwise.
void WriteOut(const std::wstring& text);
void WriteErr(const std::wstring& text);
bool IsConsole(DWORD stdHandle);

// What Ctrl+C (and the close button) ask for: the running operation stops at its next block
// and removes what it made. Every further Ctrl+C is taken too, so the cleanup always runs.
void RequestCancel();
bool CancelRequested();
void ClearCancelRequest();
void InstallCancelHandler();

using fsutil::FormatBytes;

// The progress of one target as a single line on standard error, redrawn in place: the target,
// bytes done out of total, rate and time left. Only on a console; redirected, it prints
// nothing, or one line per target when verbose.
class TConsoleProgress : public TShredProgress {
 public:
  explicit TConsoleProgress(bool verbose);
  void StartTarget(const std::wstring& target);
  void EndTarget();
  void SetTitle(const std::wstring&) override {}
  void SetStatusText(const std::wstring& text) override;
  void SetTotal(int64_t total) override;
  int64_t Total() const override { return FTotal; }
  void SetDone(int64_t done) override;
  int64_t Done() const override { return FDone; }
  bool CancelRequested() const override { return ::CancelRequested(); }

 private:
  void Draw(bool force);
  bool FOnConsole;
  bool FVerbose;
  std::wstring FTarget, FStatus;
  int64_t FTotal = 0, FDone = 0, FBase = 0, FAllDone = 0;
  ULONGLONG FStart = 0, FLastDraw = 0;
  size_t FLastWidth = 0;
};
