// The console program's commands: shred, wipe-free, slack, levels.
#pragma once

#include "cli/CliOptions.h"

// Exit codes.
constexpr int kExitDone = 0;       // everything was destroyed
constexpr int kExitSurvivors = 1;  // some targets survived; each is named on standard error
constexpr int kExitUsage = 2;      // the command line was wrong, or a question could not be asked
constexpr int kExitCancelled = 3;  // Ctrl+C

int RunCliCommand(const TCliOptions& options);
std::wstring CliUsage();
