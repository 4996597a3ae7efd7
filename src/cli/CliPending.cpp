// The console program's jobs for the next sign-in.
#include "cli/CliPending.h"

#include "cli/CliCommands.h"
#include "cli/Console.h"
#include "engine/PendingJobs.h"

#include <windows.h>

namespace {

// Gives local time as year-month-day hour:minute with zero-padded fields. That is 16 characters,
// well within the 32-character buffer, and it becomes the report's run time.
std::wstring LocalTimeNow() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  wchar_t text[32];
  swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

// Adds the pass count only when the job set one, using the singular for 1, and adds "verified"
// when asked. An example result is a level name followed by ", 3 passes, verified".
std::wstring LevelText(const TPendingJob& job) {
  std::wstring text = PendingLevelName(job.method);
  if (job.passes) text += L", " + std::to_wstring(*job.passes) + (*job.passes == 1 ? L" pass" : L" passes");
  if (job.verify) text += L", verified";
  return text;
}

}  // namespace

// 32768 wide characters cover the longest path Windows allows. The string is cut to the length
// GetModuleFileNameW returns, so a failed call, which returns 0, gives an empty path.
std::wstring CliProgramPath() {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::wstring PendingCancelHint(const std::wstring& id) {
  return L"To cancel it: tamberlock-cli cancel-pending " + id + L", or File > Pending in Tamberlock.";
}

// --quiet hides only the message for an empty list: jobs, when there are any, are always listed,
// and the exit code is always kExitDone.
int ListPending(const TCliOptions& o) {
  const std::vector<TPendingListing> jobs = ListPendingJobs();
  if (jobs.empty()) {
    if (!o.quiet) WriteOut(L"No job is waiting for the next sign-in.\n");
    return kExitDone;
  }
  for (const TPendingListing& j : jobs) {
    std::wstring state = j.registered ? L"runs at the next sign-in" : L"not registered: it will not run";
    if (!j.readable) state += L"; its job file is missing or not valid, so nothing of it would be destroyed";
    WriteOut(j.id + L"  " + state + (j.readable ? L", " + LevelText(j.job) : L"") + L"\n");
    for (const std::wstring& p : j.job.paths) WriteOut(L"    " + p + L"\n");
  }
  WriteOut(L"To cancel a job: tamberlock-cli cancel-pending ID (or all), or File > Pending in Tamberlock.\n");
  return kExitDone;
}

int CancelPending(const TCliOptions& o) {
  std::vector<std::wstring> ids = o.operands;
  // "all" expands to every job listed at this moment only when it is the sole operand; among other
  // ids it is passed on as an id. With no jobs, "all" still exits with kExitDone.
  if (ids.size() == 1 && ids[0] == L"all") {
    ids.clear();
    for (const TPendingListing& j : ListPendingJobs()) ids.push_back(j.id);
    if (ids.empty() && !o.quiet) WriteOut(L"No job is waiting for the next sign-in.\n");
  }
  int code = kExitDone;
  // A failed id does not stop the rest: each is tried, and any failure makes the exit code
  // kExitSurvivors.
  for (const std::wstring& id : ids) {
    std::wstring error;
    if (CancelPendingJob(id, error)) {
      if (!o.quiet) WriteOut(L"Cancelled job " + id + L": it will not run, and its job file was destroyed.\n");
    } else {
      WriteErr(L"tamberlock-cli: job " + id + L": " + error + L"\n");
      code = kExitSurvivors;
    }
  }
  return code;
}

int RunPending(const TCliOptions& o) {
  const std::wstring id = o.operands[0];
  if (!IsPendingJobId(id)) {
    WriteErr(L"tamberlock-cli: \"" + id + L"\" is not a job id\n");
    return kExitUsage;
  }
  // Windows removes the value before it starts the command; a run by hand removes it too, so
  // that the job runs once.
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(id).c_str());
  TPendingReport report;
  report.id = id;
  report.ranAt = LocalTimeNow();
  TPendingJob job;
  std::wstring error;
  // The code stays kExitSurvivors when the job file is refused, so a refused job exits as a
  // failure.
  int code = kExitSurvivors;
  if (!ReadPendingJob(id, job, error)) {
    report.notes.push_back(L"The job file was refused, so nothing was destroyed: " + error + L".");
    WriteErr(L"tamberlock-cli: job " + id + L": the job file was refused, so nothing was destroyed: " + error + L"\n");
  } else {
    // Only the job's own settings and the output options are carried over. recycleBin and
    // atNextSignIn stay false, so the run shreds now and does not schedule the job again.
    TCliOptions shred;
    shred.command = TCliCommand::Shred;
    shred.method = job.method;
    shred.passes = job.passes;
    shred.verify = job.verify;
    shred.operands = job.paths;
    shred.yes = true;  // asked when the job was scheduled
    shred.quiet = o.quiet;
    shred.json = o.json;
    shred.verbose = o.verbose;
    // A destroyed target keeps no reason. Any other outcome keeps its reason, or the outcome word
    // such as "survived" when the reason is empty.
    shred.onTargetReported = [&report](const std::wstring& path, const wchar_t* outcome, const std::wstring& reason) {
      const bool destroyed = std::wstring(outcome) == L"destroyed";
      report.outcomes.push_back({path, destroyed, destroyed ? L"" : reason.empty() ? std::wstring(outcome) : reason});
    };
    code = RunCliCommand(shred);
    if (code == kExitCancelled) report.notes.push_back(L"The job was cancelled (Ctrl+C); what it had not reached is untouched.");
  }
  // The job file is destroyed whether the job was refused, completed or cancelled. This happens
  // before the report is written, so a failure here is recorded among the report's notes.
  if (!DestroyPendingFile(PendingJobFile(id), error)) {
    report.notes.push_back(L"The job file could not be destroyed: " + error + L".");
    WriteErr(L"tamberlock-cli: the job file could not be destroyed: " + error + L"\n");
  }
  if (!WritePendingReport(report, error)) WriteErr(L"tamberlock-cli: the job's report could not be kept: " + error + L"\n");
  return code;
}
