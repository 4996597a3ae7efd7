// The console program's command line: the command, its options and its operands.
#pragma once

#include "engine/ShredTypes.h"

#include <optional>
#include <string>
#include <vector>

enum class TCliCommand { None, Shred, WipeFree, Slack, Levels, Version, Help };

struct TCliOptions {
  TCliCommand command = TCliCommand::None;
  TShredMethod method = smZeros;  // the window's default level
  std::optional<int> passes;
  bool verify = false;
  bool dryRun = false;
  bool yes = false;
  bool quiet = false;
  bool json = false;
  bool verbose = false;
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
