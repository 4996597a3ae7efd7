// External programs: template formatting and launching.
#include "engine/ShredExternal.h"

#include "fsutil/Handles.h"

namespace {

std::wstring FromSystemCodePage(const std::string& text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace

std::wstring FormatExternalCommand(const std::string& templ, const std::wstring& argument) {
  // Converted first, so that the argument's own characters are never read as placeholders.
  const std::wstring wide = FromSystemCodePage(templ);
  std::wstring out;
  bool used = false;
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'%' && i + 1 < wide.size()) {
      if (wide[i + 1] == L'%') {
        out += L'%';
        ++i;
        continue;
      }
      if (wide[i + 1] == L's' && !used) {
        out += argument;
        used = true;
        ++i;
        continue;
      }
    }
    out += wide[i];
  }
  return out;
}

DWORD LaunchExternal(const std::wstring& commandLine, int showState) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showState);
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line it is given.
  std::wstring line = commandLine;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return ::GetLastError();
  // Not awaited: the program runs on by itself.
  tk::UniqueKernelHandle process(started.hProcess), thread(started.hThread);
  return 0;
}
