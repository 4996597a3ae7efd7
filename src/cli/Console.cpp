// Console output, the progress line and Ctrl+C.
#include "cli/Console.h"

#include <atomic>
#include <cstdio>

namespace {

// Set by the console control handler, which Windows calls on a thread of its own, and read by the
// running operation; hence atomic.
std::atomic<bool> g_cancel{false};

// GetConsoleMode succeeds only on a console, which takes UTF-16 through WriteConsoleW; a file or
// pipe gets the text converted to UTF-8 bytes. A missing standard handle drops the text.
void Write(DWORD stdHandle, const std::wstring& text) {
  HANDLE h = ::GetStdHandle(stdHandle);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0, written = 0;
  if (::GetConsoleMode(h, &mode)) {
    ::WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  ::WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// Returning TRUE marks each event as handled, so Ctrl+C does not end the process and the running
// operation can stop and remove what it made.
BOOL WINAPI OnConsoleControl(DWORD) {
  RequestCancel();
  return TRUE;
}

}  // namespace

void WriteOut(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErr(const std::wstring& text) { Write(STD_ERROR_HANDLE, text); }

bool IsConsole(DWORD stdHandle) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stdHandle), &mode) != FALSE;
}

void RequestCancel() { g_cancel = true; }
bool CancelRequested() { return g_cancel; }
void ClearCancelRequest() { g_cancel = false; }
void InstallCancelHandler() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }


// Whether anything is drawn depends on standard error being a console, decided once here.
TConsoleProgress::TConsoleProgress(bool verbose) : FOnConsole(IsConsole(STD_ERROR_HANDLE)), FVerbose(verbose) {}

void TConsoleProgress::StartTarget(const std::wstring& target) {
  FTarget = target;
  FStatus.clear();
  FTotal = FDone = FBase = FAllDone = 0;
  FStart = ::GetTickCount64();
  FLastDraw = 0;
  Draw(true);
}

// Spaces as wide as the last line, between two carriage returns, clear the progress line so the
// next output starts on a blank line.
void TConsoleProgress::EndTarget() {
  if (FOnConsole && FLastWidth) {
    WriteErr(L"\r" + std::wstring(FLastWidth, L' ') + L"\r");
    FLastWidth = 0;
  } else if (!FOnConsole && FVerbose) {
    WriteErr(FTarget + L"  " + FormatBytes(FAllDone + FDone) + L"\n");
  }
}

void TConsoleProgress::SetStatusText(const std::wstring& text) {
  FStatus = text;
  Draw(true);
}

void TConsoleProgress::SetTotal(int64_t total) {
  FAllDone += FDone;  // a new pass or step: what the last one did still counts for the rate
  FTotal = total;
  FDone = 0;
  Draw(false);
}

void TConsoleProgress::SetDone(int64_t done) {
  FDone = done;
  Draw(false);
}

// Redraws at most every 200 ms unless forced. The rate counts all passes since StartTarget: 300 MB
// in 6 s gives 50 MB/s, and 200 MB left in the current pass then shows "0:04 left". No rate or
// time left is shown for the first 0.2 s.
void TConsoleProgress::Draw(bool force) {
  if (!FOnConsole) return;
  const ULONGLONG now = ::GetTickCount64();
  if (!force && now - FLastDraw < 200) return;
  FLastDraw = now;
  const double seconds = static_cast<double>(now - FStart) / 1000.0;
  const double rate = seconds > 0.2 ? static_cast<double>(FAllDone + FDone) / seconds : 0;
  std::wstring line = FTarget;
  // A long target keeps its last 37 characters after "...", 40 characters in all.
  if (line.size() > 40) line = L"..." + line.substr(line.size() - 37);
  line += L"  " + FormatBytes(FDone) + L" / " + FormatBytes(FTotal);
  if (rate > 0) {
    line += L"  " + FormatBytes(static_cast<int64_t>(rate)) + L"/s";
    if (FTotal > FDone) {
      const int64_t left = static_cast<int64_t>(static_cast<double>(FTotal - FDone) / rate);
      wchar_t text[32];
      std::swprintf(text, 32, L"  %lld:%02lld left", static_cast<long long>(left / 60), static_cast<long long>(left % 60));
      line += text;
    }
  }
  if (!FStatus.empty()) line += L"  " + FStatus;
  const size_t width = line.size();
  // Spaces cover what remains of a longer previous line; the width kept for the next draw is the
  // text's own, without the padding.
  if (width < FLastWidth) line += std::wstring(FLastWidth - width, L' ');
  FLastWidth = width;
  WriteErr(L"\r" + line);
}
