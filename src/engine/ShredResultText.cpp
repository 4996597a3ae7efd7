// Plain words for why a target survived.
#include "engine/ShredResult.h"

#include "fsutil/ReparsePoints.h"
#include "fsutil/Text.h"

#include <algorithm>
#include <cwctype>

namespace {

// The system's own words for an error, without the trailing full stop and line break.
std::wstring SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the text and store its address through the pointer
  // passed, so it must be released with LocalFree.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) ::LocalFree(buffer);
  // Strips the trailing punctuation and line break, so "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' || text.back() == L' '))
    text.pop_back();
  // With no system message the number itself is shown, as "error " followed by the code.
  if (text.empty()) text = L"error " + std::to_wstring(error);
  // "Access is denied" reads "access is denied" inside a sentence; "I/O device error" stays.
  if (text.size() > 1 && std::iswupper(text[0]) && !std::iswupper(text[1]) && text[1] != L'/')
    text[0] = static_cast<wchar_t>(std::towlower(text[0]));
  return text;
}

// The common errors in the words users know; others in the system's words.
std::wstring ErrorWords(DWORD error) {
  // Several codes share one phrase; 0 maps to an empty string so that WithError appends nothing.
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return L"in use by another program";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return L"access denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return L"not found";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return L"the disk is full";
    case ERROR_WRITE_PROTECT: return L"the disk is write-protected";
    case ERROR_DIR_NOT_EMPTY: return L"the folder is not empty";
    case 0: return {};
    default: return SystemText(error);
  }
}

// Appends the words in parentheses, as in "its size could not be read (access denied)"; with no
// words the text stands alone.
std::wstring WithError(const std::wstring& what, DWORD error) {
  const std::wstring words = ErrorWords(error);
  return words.empty() ? what : what + L" (" + words + L")";
}

// Declared ahead so DescribeShredResult can be defined before it.
std::wstring DescribeFailure(const TShredResult& r);

}  // namespace

std::wstring DescribeShredResult(const TShredResult& r) {
  std::wstring text = DescribeFailure(r);
  // A named holder replaces the generic words wherever the in-use error appears.
  static const std::wstring kInUse = L"in use by another program";
  // Only the first occurrence is replaced, and only when a holder is known: "in use by another
  // program" becomes "in use by " plus heldBy.
  if (const size_t at = text.find(kInUse); !r.heldBy.empty() && at != std::wstring::npos)
    text.replace(at, kInUse.size(), L"in use by " + r.heldBy);
  return text;
}

namespace {

std::wstring DescribeFailure(const TShredResult& r) {
  // A completed result describes as empty whatever its step says.
  if (r.outcome == soCompleted) return {};
  switch (r.step) {
    case TShredStep::Find: return L"not found";
    case TShredStep::Open: {
      const std::wstring words = ErrorWords(r.error);
      // Unlike other steps, an open failure shows the error words alone, with no leading sentence.
      return words.empty() ? L"it could not be opened" : words;
    }
    case TShredStep::Size: return WithError(L"its size could not be read", r.error);
    case TShredStep::Reparse: {
      // Classification is asked with the reparse attribute forced on; an empty reason falls back
      // to a generic link text.
      const std::wstring reason = fsutil::ReparseReason(
          fsutil::ClassifyReparse(FILE_ATTRIBUTE_REPARSE_POINT, r.reparseTag), r.reparseTag);
      return reason.empty() ? L"a link: left alone" : reason;
    }
    case TShredStep::HardLinks:
      // Singular or plural by count: 1 gives "1 other name", 3 gives "3 other names".
      return L"has " + std::to_wstring(r.otherNames) + (r.otherNames == 1 ? L" other name" : L" other names") +
             L" elsewhere; overwriting it would destroy them too";
    case TShredStep::Outside:
      return r.elsewhere.empty() ? L"it lies outside what was chosen: left alone"
                                 : L"it lies outside what was chosen (" + r.elsewhere + L"): left alone";
    case TShredStep::Segment: return L"the part to overwrite lies past its end";
    case TShredStep::PassData: return L"the pass data could not be made";
    case TShredStep::Write:
      // passesDone counts finished passes, so the failing pass is one more: passesDone 2 of 35
      // reads "pass 3 of 35"; an unset offset of -1 is shown as 0.
      return WithError(L"write failed at " + fsutil::FormatBytes(std::max<int64_t>(r.offset, 0)) + L" in pass " +
                           std::to_wstring(r.passesDone + 1) + L" of " + std::to_wstring(r.passesTotal),
                       r.error);
    case TShredStep::Flush:
      return WithError(L"pass " + std::to_wstring(r.passesDone + 1) + L" of " + std::to_wstring(r.passesTotal) +
                           L" could not be flushed to the disk",
                       r.error);
    case TShredStep::Verify:
      // The offset appears as a plain decimal byte count, not formatted like the write offset.
      return L"verify mismatch: the last pass did not read back as written at offset " + std::to_wstring(r.offset);
    case TShredStep::Rename: return WithError(L"overwritten, but it could not be renamed", r.error);
    case TShredStep::Truncate: return WithError(L"overwritten, but it could not be truncated", r.error);
    case TShredStep::Delete:
      return WithError(r.kind == TShredKind::Folder  ? L"its contents are gone, but the folder could not be removed"
                       : r.kind == TShredKind::Drive ? L"the free space was overwritten, but the work files could not be removed"
                                                     : L"overwritten, but its name could not be removed",
                       r.error);
    case TShredStep::Contents: {
      // Counts only direct survivors entries, not those nested inside them.
      const size_t n = r.survivors.size();
      return n == 1 ? L"1 item inside it survived" : std::to_wstring(n) + L" items inside it survived";
    }
    case TShredStep::Cancel:
      // Only files and devices report passes; passesDone of 0 or below reads as never overwritten.
      if (r.kind == TShredKind::File || r.kind == TShredKind::Device) {
        if (r.passesDone <= 0) return L"cancelled before it was overwritten";
        return L"cancelled after pass " + std::to_wstring(r.passesDone) + L" of " + std::to_wstring(r.passesTotal);
      }
      return L"cancelled";
    case TShredStep::Start: return WithError(L"the external program could not be started", r.error);
    case TShredStep::Create: return WithError(L"its work files could not be created", r.error);
    case TShredStep::Limit: return L"stopped at the limit of free file records it may fill";
    case TShredStep::None: break;
  }
  // Reached by TShredStep::None: a cancelled outcome reads "cancelled", any other failure the
  // generic sentence with its error.
  return WithError(r.outcome == soCancelled ? L"cancelled" : L"it could not be destroyed", r.error);
}

}  // namespace

// Only failed results qualify; a Contents failure recurses into its survivors, so access denied at
// any depth counts, while other steps look at their own error code.
bool FailedForRights(const TShredResult& r) {
  if (r.outcome != soFailed) return false;
  if (r.step == TShredStep::Contents) {
    for (const TShredResult& s : r.survivors)
      if (FailedForRights(s)) return true;
    return false;
  }
  return r.error == ERROR_ACCESS_DENIED || r.error == ERROR_PRIVILEGE_NOT_HELD;
}
