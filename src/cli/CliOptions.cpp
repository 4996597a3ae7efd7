// The console program's command line.
#include "cli/CliOptions.h"

#include <cwchar>

// Each name maps to one engine method. --level matches these names without regard to case, so DOD7
// picks the same entry as dod7, and the error texts below list these same six names.
const TCliLevel kCliLevels[6] = {
    {L"zeros", smZeros}, {L"rcmp", smRCMP},       {L"dod3", smUSDOD_E},
    {L"dod7", smUSDOD_ECE}, {L"gutmann", smGutmann}, {L"random", smPseudorandom},
};

namespace {

// Accepts at most four characters, all ASCII digits, so std::stoi never sees a sign, a space or a
// number too big for an int. Leading zeros are allowed, so "0050" gives 50, while "0" and "1001"
// pass the digit test and fail the range.
bool ParsePasses(const std::wstring& text, int& passes) {
  if (text.empty() || text.size() > 4) return false;
  for (wchar_t c : text)
    if (c < L'0' || c > L'9') return false;
  passes = std::stoi(text);
  return passes >= 1 && passes <= 1000;
}

}  // namespace

bool ParseCliArguments(const std::vector<std::wstring>& args, TCliOptions& options, std::wstring& error) {
  options = TCliOptions{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    // Reads an option's value either after its '=' (--level=dod3) or from the next argument
    // (--level dod3). The second form advances i, so the loop does not read the value again as a
    // command or operand. Returns false when the option is the last argument.
    auto value = [&](std::wstring& out) {
      const auto eq = a.find(L'=');
      if (eq != std::wstring::npos) {
        out = a.substr(eq + 1);
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    const std::wstring name = a.substr(0, a.find(L'='));
    // Help and version return at once: later arguments are not read and the checks after the loop
    // are skipped, though an error in an earlier argument has already returned.
    if (a == L"--help" || a == L"-h" || a == L"/?") {
      options.command = TCliCommand::Help;
      return true;
    } else if (a == L"--version") {
      options.command = TCliCommand::Version;
      return true;
    } else if (name == L"--level") {
      std::wstring level;
      if (!value(level)) return error = L"--level needs a level: zeros, rcmp, dod3, dod7, gutmann or random", false;
      bool known = false;
      for (const TCliLevel& l : kCliLevels)
        if (_wcsicmp(l.name, level.c_str()) == 0) options.method = l.method, known = true;
      if (!known) return error = L"unknown level \"" + level + L"\": use zeros, rcmp, dod3, dod7, gutmann or random", false;
    } else if (name == L"--passes") {
      std::wstring text;
      int passes = 0;
      if (!value(text) || !ParsePasses(text, passes)) return error = L"--passes needs a number from 1 to 1000", false;
      options.passes = passes;
    } else if (a == L"--verify") {
      options.verify = true;
    } else if (a == L"--dry-run") {
      options.dryRun = true;
    } else if (a == L"--no-names") {
      options.noNames = true;
    } else if (a == L"--yes" || a == L"-y") {
      options.yes = true;
    } else if (a == L"--quiet" || a == L"-q") {
      options.quiet = true;
    } else if (a == L"--json") {
      options.json = true;
    } else if (a == L"--verbose" || a == L"-v") {
      options.verbose = true;
    } else if (a == L"--recycle-bin") {
      options.recycleBin = true;
    } else if (a == L"--at-next-sign-in") {
      options.atNextSignIn = true;
    } else if (a.size() > 1 && a[0] == L'-' && a != L"--") {
      return error = L"unknown option " + a, false;
    } else if (options.command == TCliCommand::None) {
      if (a == L"shred") options.command = TCliCommand::Shred;
      else if (a == L"wipe-free") options.command = TCliCommand::WipeFree;
      else if (a == L"slack") options.command = TCliCommand::Slack;
      else if (a == L"levels") options.command = TCliCommand::Levels;
      else if (a == L"pending") options.command = TCliCommand::Pending;
      else if (a == L"cancel-pending") options.command = TCliCommand::CancelPending;
      else if (a == L"run-pending") options.command = TCliCommand::RunPending;
      else return error = L"unknown command \"" + a + L"\": use shred, wipe-free, slack, levels or pending", false;
    } else if (a != L"--") {
      options.operands.push_back(a);
    }
  }
  // These checks run only after the whole line is read, so options may come in any order:
  // "--passes 3 --level random" is accepted just like the reverse.
  if (options.command == TCliCommand::None) return error = L"no command given", false;
  // The method defaults to zeros, so --passes without --level is accepted.
  if (options.passes && options.method != smZeros && options.method != smPseudorandom)
    return error = L"--passes applies to the zeros and random levels only", false;
  const bool needsOperands = options.command == TCliCommand::Shred || options.command == TCliCommand::WipeFree ||
                             options.command == TCliCommand::Slack;
  // "shred --recycle-bin" needs no path, since the Recycle Bin itself is a target.
  const bool binOnly = options.command == TCliCommand::Shred && options.recycleBin;
  if (needsOperands && options.operands.empty() && !binOnly) return error = L"no path or drive given", false;
  if (options.recycleBin && options.command != TCliCommand::Shred)
    return error = L"--recycle-bin goes with shred only", false;
  if (options.command == TCliCommand::Slack && options.operands.size() != 1)
    return error = L"slack takes one path or drive", false;
  if (options.command == TCliCommand::Levels && !options.operands.empty())
    return error = L"levels takes no operands", false;
  if (options.atNextSignIn && options.command != TCliCommand::Shred)
    return error = L"--at-next-sign-in applies to shred only", false;
  if (options.command == TCliCommand::Pending && !options.operands.empty())
    return error = L"pending takes no operands: cancel a job with cancel-pending ID", false;
  if (options.command == TCliCommand::CancelPending && options.operands.empty())
    return error = L"cancel-pending needs a job id (tamberlock-cli pending lists them) or all", false;
  if (options.command == TCliCommand::RunPending && options.operands.size() != 1)
    return error = L"run-pending takes one job id", false;
  return true;
}
