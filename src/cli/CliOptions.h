// The console program's command line: the command, its options and its operands.
#pragma once

#include "engine/ShredTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TCliCommand { None, Shred, WipeFree, Slack, Levels, Version, Help, Pending, CancelPending, RunPending };

struct TCliOptions {
  TCliCommand command = TCliCommand::None;
  TShredMethod method = smZeros;  // the window's default level
  std::optional<int> passes;
  bool verify = false;
  bool dryRun = false;
  bool noNames = false;  // wipe-free: no names step
  bool yes = false;
  bool quiet = false;
  bool json = false;
  bool verbose = false;
  // shred: the current user's Recycle Bin on every fixed drive, besides any paths.
  bool recycleBin = false;
  // shred: write a job that runs once at the next sign-in instead of shredding now.
  bool atNextSignIn = false;
  // Called with each target's path, outcome ("destroyed", "survived", ...) and reason as it is
  // reported; a job run at sign-in keeps them for its report.
  std::function<void(const std::wstring& path, const wchar_t* outcome, const std::wstring& reason)> onTargetReported;
  std::vector<std::wstring> operands;
};

// One security level as the command line names it.
struct TCliLevel {
  const wchar_t* name;
  TShredMethod method;
};
extern const TCliLevel kCliLevels[6];

// Parses the arguments after the program name. On a usage error, returns false and says why.
bool ParseCliArguments(const std::vector<std::wstring>& args, TCliOptions& options, std::wstring& error);
