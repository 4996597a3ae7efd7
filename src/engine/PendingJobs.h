// Jobs that wait for the next sign-in: each is a job file in the pending folder and a value
// under the user's RunOnce key that runs "tamberlock-cli run-pending <id>" once. The value
// names the job by its id only, so its command stays short whatever the paths are.
#pragma once

#include "engine/PendingJobFile.h"

#include <string>
#include <vector>

inline constexpr wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// Windows runs no RunOnce command of 260 characters or more.
inline constexpr size_t kMaxRunOnceCommand = 259;

// %LOCALAPPDATA%\Tamberlock\pending
std::wstring PendingFolder();
std::wstring PendingJobFile(const std::wstring& id);     // <folder>\<id>.job
std::wstring PendingReportFile(const std::wstring& id);  // <folder>\<id>.report
// The RunOnce value of a job: "Tamberlock pending <id>".
std::wstring PendingValueName(const std::wstring& id);
// The command that runs the job: the console program (by its short form when its path is
// long) and the id. Empty when it cannot be kept under the limit.
std::wstring PendingRunCommand(const std::wstring& cliPath, const std::wstring& id);

// Writes the job file (it gets a new id) and registers its command; on failure nothing stays
// behind and `error` says why.
bool SchedulePendingJob(TPendingJob& job, const std::wstring& cliPath, std::wstring& error);

// A job waiting in the pending folder or named under RunOnce.
struct TPendingListing {
  std::wstring id;
  bool registered = false;  // its RunOnce value is there
  bool readable = false;    // its job file is there and well-formed
  TPendingJob job;
  std::wstring command;     // the registered command
};
std::vector<TPendingListing> ListPendingJobs();

// Removes the job: its RunOnce value, and its job file, overwritten first (it names the
// paths). False, with the reason, when something of it stays.
bool CancelPendingJob(const std::wstring& id, std::wstring& error);
// Reads a job file and checks every line of it.
bool ReadPendingJob(const std::wstring& id, TPendingJob& job, std::wstring& error);
// Destroys a file of the pending folder (a job or a report): overwritten, renamed, removed.
bool DestroyPendingFile(const std::wstring& path, std::wstring& error);

// Reports of jobs that ran, oldest first; each is taken (its file destroyed) when read.
bool WritePendingReport(const TPendingReport& report, std::wstring& error);
std::vector<TPendingReport> TakePendingReports();

// Whole files of the pending folder: read (at most 16 MB) and written through a temporary
// name, so that a reader never sees half a file.
bool ReadSmallFile(const std::wstring& path, std::string& bytes);
bool WriteFileWhole(const std::wstring& path, const std::string& bytes, std::wstring& error);
