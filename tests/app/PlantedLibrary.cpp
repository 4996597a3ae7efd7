// A library that carries a system library's name (Msftedit.dll) and is planted beside the
// program: loading it leaves a mark beside it and fails, as a planted library would harm.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring mark = path;
  mark = mark.substr(0, mark.find_last_of(L'\\') + 1) + L"planted library loaded.txt";
  HANDLE file = ::CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return FALSE;
}
