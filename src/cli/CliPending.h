// The console program's jobs for the next sign-in: pending, cancel-pending, run-pending.
#pragma once

#include "cli/CliOptions.h"

#include <string>

// The console program's own path, as a sign-in command names it.
std::wstring CliProgramPath();
// How to cancel a scheduled job, in one line.
std::wstring PendingCancelHint(const std::wstring& id);

int ListPending(const TCliOptions& options);
int CancelPending(const TCliOptions& options);
// Runs a job once, as the sign-in command does: its RunOnce value goes first, the job file is
// checked line by line, its paths go through the same checks as any shred, the job file is
// destroyed, and a report is left for the window's next start.
int RunPending(const TCliOptions& options);
