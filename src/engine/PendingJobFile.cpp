// The pending job file and its report: writing, and reading with every line checked.
#include "engine/PendingJobFile.h"

#include <windows.h>

#include <cwchar>

namespace {

// The first line of a file must equal its header exactly.
constexpr char kJobHeader[] = "Tamberlock pending job 1";
constexpr char kReportHeader[] = "Tamberlock pending job report 1";
// The limits are at most 100000 paths, each at most 32767 characters long.
constexpr size_t kMaxPaths = 100000;
constexpr size_t kMaxPathLength = 32767;

struct TLevelName {
  const wchar_t* name;
  TShredMethod method;
};
// The command line's names for the levels.
constexpr TLevelName kLevelNames[] = {
    {L"zeros", smZeros},     {L"rcmp", smRCMP},         {L"dod3", smUSDOD_E},
    {L"dod7", smUSDOD_ECE},  {L"gutmann", smGutmann},   {L"random", smPseudorandom},
};

// The lines of the text, without their CR; false when the last line has no line break (a
// file cut short).
bool SplitLines(const std::wstring& text, std::vector<std::wstring>& lines) {
  // "a\r\nb\n" gives "a" and "b", while "a\nb" fails. An empty text gives no lines and succeeds.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) return false;
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// A full path: "X:\...", "\\?\X:\...", "\\server\share\..." or "\\?\UNC\server\share\...".
std::wstring PathProblem(const std::wstring& path) {
  // Returns an empty string for an acceptable path. Otherwise it returns a phrase that reads after
  // "it holds ".
  if (path.empty()) return L"an empty path";
  if (path.size() > kMaxPathLength) return L"a path longer than Windows allows";
  for (wchar_t c : path)
    if (c < 0x20 || c == 0x7F) return L"a path with a control character";
  std::wstring rest = path;
  // The long-path prefix is removed before the remaining checks: "\\?\UNC\srv\sh\x" becomes
  // "\\srv\sh\x", and "\\?\C:\x" becomes "C:\x".
  if (rest.rfind(L"\\\\?\\UNC\\", 0) == 0) rest = L"\\\\" + rest.substr(8);
  else if (rest.rfind(L"\\\\?\\", 0) == 0) rest = rest.substr(4);
  // A job names what was chosen; a wildcard would let it name more.
  if (rest.find_first_of(L"*?") != std::wstring::npos) return L"a path with a wildcard";
  // The backslash after the colon is required, so a drive-relative path such as "C:x" is refused.
  const bool drive = rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
  // After the two backslashes, a server name must follow, not starting with "\", "?" or ".", and
  // another backslash must come later. A bare "\\server" and "\\.\" device paths fail.
  const bool unc = rest.size() > 2 && rest[0] == L'\\' && rest[1] == L'\\' && rest[2] != L'\\' && rest[2] != L'?' &&
                   rest[2] != L'.' && rest.find(L'\\', 2) != std::wstring::npos;
  if (!drive && !unc) return L"a path that is not a full path";
  // No "." or ".." part: the path names what was chosen, not somewhere relative to it.
  for (size_t start = 0; start <= rest.size();) {
    // Every part between backslashes is checked, the last one too, because the loop runs while
    // start <= size. "C:\a\..\b" is refused at "..".
    size_t end = rest.find(L'\\', start);
    if (end == std::wstring::npos) end = rest.size();
    const std::wstring part = rest.substr(start, end - start);
    if (part == L"." || part == L"..") return L"a path with a \".\" or \"..\" part";
    start = end + 1;
  }
  return {};
}

// The line must hold the key followed by "=". A bare "level" line does not match, while "passes="
// matches with an empty value.
bool Key(const std::wstring& line, const wchar_t* key, std::wstring& value) {
  const size_t n = wcslen(key);
  if (line.size() <= n || line.compare(0, n, key) != 0 || line[n] != L'=') return false;
  value = line.substr(n + 1);
  return true;
}

bool Decode(const std::string& text, std::vector<std::wstring>& lines, std::wstring& error) {
  std::string body = text;
  // A leading UTF-8 byte order mark is removed before decoding.
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
  std::wstring wide;
  // Each failure sets the error and returns false in one comma expression.
  if (!FromUtf8(body, wide)) return error = L"it is not UTF-8 text", false;
  if (wide.find(L'\0') != std::wstring::npos) return error = L"it holds a zero byte", false;
  if (!SplitLines(wide, lines)) return error = L"its last line is cut short", false;
  return true;
}

}  // namespace

// With MB_ERR_INVALID_CHARS, a malformed sequence makes the length call return 0, so false is
// returned. An empty input succeeds with empty output.
bool FromUtf8(const std::string& text, std::wstring& out) {
  out.clear();
  if (text.empty()) return true;
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
  return true;
}

std::string ToUtf8Text(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool IsPendingJobId(const std::wstring& id) {
  // Accepts 1 to 40 ASCII letters, digits or hyphens.
  if (id.empty() || id.size() > 40) return false;
  for (wchar_t c : id)
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-')) return false;
  return true;
}

std::wstring NewPendingJobId() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  wchar_t id[40];
  // The id has 8 date digits, a hyphen, 6 time digits, a hyphen and 4 hex digits mixed from the
  // tick count, the process id and the milliseconds. That is 20 characters, and it passes
  // IsPendingJobId.
  swprintf(id, 40, L"%04u%02u%02u-%02u%02u%02u-%04x", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
           static_cast<unsigned>(::GetTickCount() ^ ::GetCurrentProcessId() ^ (t.wMilliseconds << 4)) & 0xFFFF);
  return id;
}

std::wstring PendingLevelName(TShredMethod method) {
  // A method with no row, such as smOnes, gets an empty name. Its job text then has an empty
  // level, which ParsePendingJob refuses.
  for (const TLevelName& l : kLevelNames)
    if (l.method == method) return l.name;
  return {};
}

bool PendingLevelFromName(const std::wstring& name, TShredMethod& method) {
  for (const TLevelName& l : kLevelNames)
    if (name == l.name) return method = l.method, true;
  return false;
}

std::string PendingJobText(const TPendingJob& job) {
  // The lines are written in the order level, optional passes, verify, paths, all with CRLF
  // endings. The ASCII header goes before them and "end" after them.
  std::wstring text = L"level=" + PendingLevelName(job.method) + L"\r\n";
  if (job.passes) text += L"passes=" + std::to_wstring(*job.passes) + L"\r\n";
  text += std::wstring(L"verify=") + (job.verify ? L"1" : L"0") + L"\r\n";
  for (const std::wstring& p : job.paths) text += L"path=" + p + L"\r\n";
  return std::string(kJobHeader) + "\r\n" + ToUtf8Text(text) + "end\r\n";
}

bool ParsePendingJob(const std::string& text, TPendingJob& job, std::wstring& error) {
  // Everything but the caller's id is reset before parsing. After a failure, the job holds
  // whatever was read up to that point.
  const std::wstring id = job.id;
  job = TPendingJob{};
  job.id = id;
  std::vector<std::wstring> lines;
  if (!Decode(text, lines, error)) return false;
  std::wstring header;
  FromUtf8(kJobHeader, header);
  // The header is widened so it can be compared with the decoded first line.
  if (lines.empty() || lines[0] != header) return error = L"it does not start as a job file does", false;
  bool level = false, verify = false, end = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::wstring& line = lines[i];
    std::wstring value;
    // Any line after "end", even an empty one, is refused, so "end\r\n\r\n" fails.
    if (end) return error = L"something follows its \"end\" line", false;
    if (line == L"end") {
      end = true;
    } else if (Key(line, L"level", value)) {
      // A second level line and an unknown name produce the same error.
      if (level || !PendingLevelFromName(value, job.method)) return error = L"its level is unknown or given twice", false;
      level = true;
    } else if (Key(line, L"passes", value)) {
      // Allowing at most four digits keeps std::stoi from overflowing. "0005" is read as 5, while
      // 0 and 1001 to 9999 fail on the next line.
      if (job.passes || value.empty() || value.size() > 4 || value.find_first_not_of(L"0123456789") != std::wstring::npos)
        return error = L"its passes are not a number from 1 to 1000", false;
      const int passes = std::stoi(value);
      if (passes < 1 || passes > 1000) return error = L"its passes are not a number from 1 to 1000", false;
      job.passes = passes;
    } else if (Key(line, L"verify", value)) {
      if (verify || (value != L"0" && value != L"1")) return error = L"its verify line is not 0 or 1", false;
      job.verify = value == L"1";
      verify = true;
    } else if (Key(line, L"path", value)) {
      if (const std::wstring problem = PathProblem(value); !problem.empty()) return error = L"it holds " + problem, false;
      // The limit is checked before adding, so the 100000th path is accepted and the 100001st is
      // refused.
      if (job.paths.size() >= kMaxPaths) return error = L"it holds too many paths", false;
      job.paths.push_back(value);
    } else {
      return error = L"line " + std::to_wstring(i + 1) + L" is not part of a job file", false;
    }
  }
  if (!end) return error = L"its \"end\" line is missing: the file was cut short", false;
  if (!level) return error = L"it names no level", false;
  if (job.paths.empty()) return error = L"it names no path", false;
  // Only the Zeros and Pseudorandom levels may take a passes line.
  if (job.passes && job.method != smZeros && job.method != smPseudorandom)
    return error = L"it gives passes to a level with a fixed number of them", false;
  return true;
}

std::string PendingReportText(const TPendingReport& report) {
  std::wstring text = L"id=" + report.id + L"\r\nran=" + report.ranAt + L"\r\n";
  for (const TPendingOutcome& o : report.outcomes)
    text += o.destroyed ? L"destroyed=" + o.path + L"\r\n" : L"survived=" + o.path + L"\t" + o.reason + L"\r\n";
  for (const std::wstring& n : report.notes) text += L"note=" + n + L"\r\n";
  return std::string(kReportHeader) + "\r\n" + ToUtf8Text(text) + "end\r\n";
}

bool ParsePendingReport(const std::string& text, TPendingReport& report, std::wstring& error) {
  // The whole report is reset, id included, before parsing.
  report = TPendingReport{};
  std::vector<std::wstring> lines;
  if (!Decode(text, lines, error)) return false;
  std::wstring header;
  FromUtf8(kReportHeader, header);
  if (lines.empty() || lines[0] != header) return error = L"it does not start as a job report does", false;
  bool end = false;
  // The loop stops at "end", so, unlike a job file, a report may have lines after it. A repeated
  // id or ran line replaces the earlier value.
  for (size_t i = 1; i < lines.size() && !end; ++i) {
    const std::wstring& line = lines[i];
    std::wstring value;
    if (line == L"end") end = true;
    else if (Key(line, L"id", value)) report.id = value;
    else if (Key(line, L"ran", value)) report.ranAt = value;
    else if (Key(line, L"destroyed", value)) report.outcomes.push_back({value, true, L""});
    else if (Key(line, L"survived", value)) {
      const size_t tab = value.find(L'\t');
      // A line with no tab keeps the whole value as the path, with an empty reason.
      report.outcomes.push_back({value.substr(0, tab), false, tab == std::wstring::npos ? L"" : value.substr(tab + 1)});
    } else if (Key(line, L"note", value)) report.notes.push_back(value);
    else return error = L"line " + std::to_wstring(i + 1) + L" is not part of a job report", false;
  }
  // A report without its "end" line is refused even when every line before it was valid.
  if (!end) return error = L"the report was cut short", false;
  return true;
}
