// A shred job that waits for the next sign-in, as it is stored: the job file's text (UTF-8
// lines: a header, the level, passes, verify, one "path=" line per target, "end") and the
// report of a job that ran. A job file is data that anyone could have edited: reading it
// checks every line, and a file that is not exactly right is refused whole.
#pragma once

#include "engine/ShredTypes.h"

#include <optional>
#include <string>
#include <vector>

struct TPendingJob {
  std::wstring id;
  TShredMethod method = smZeros;
  std::optional<int> passes;  // the zeros and random levels only
  bool verify = false;
  std::vector<std::wstring> paths;  // full paths, as the user chose them
};

// What a job that ran did to one of its paths.
struct TPendingOutcome {
  std::wstring path;
  bool destroyed = false;
  std::wstring reason;  // why it survived
};

// The report of a job that ran: when, what it did, and anything else worth saying.
struct TPendingReport {
  std::wstring id;
  std::wstring ranAt;  // local time, "2026-03-14 08:01"
  std::vector<TPendingOutcome> outcomes;
  std::vector<std::wstring> notes;
};

// Letters, digits and "-", 1 to 40 of them: an id names a file in the pending folder and
// nothing else.
bool IsPendingJobId(const std::wstring& id);
// A new id from the time and a random part ("20260314-080102-3f9c").
std::wstring NewPendingJobId();

// Level names as the command line writes them ("zeros", "dod7"); empty for an unknown method.
std::wstring PendingLevelName(TShredMethod method);
bool PendingLevelFromName(const std::wstring& name, TShredMethod& method);

std::string PendingJobText(const TPendingJob& job);
// False, with the reason, for anything but a well-formed job: a missing header or "end", an
// unknown key or level, passes out of range, no path, a path that is not full, holds a control
// character or a wildcard, or is longer than Windows allows.
bool ParsePendingJob(const std::string& text, TPendingJob& job, std::wstring& error);

std::string PendingReportText(const TPendingReport& report);
bool ParsePendingReport(const std::string& text, TPendingReport& report, std::wstring& error);

// UTF-8 to UTF-16 and back; false for bytes that are not UTF-8.
bool FromUtf8(const std::string& text, std::wstring& out);
std::string ToUtf8Text(const std::wstring& text);
