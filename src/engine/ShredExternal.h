// Handing work to external shredder programs through command templates.
#pragma once

#include <windows.h>

#include <string>

// The template, stored in the system code page, with the argument in place of its "%s"
// ("%%" stands for one percent sign). The argument stays Unicode throughout.
std::wstring FormatExternalCommand(const std::string& templ, const std::wstring& argument);

// Starts the command line and returns at once, without waiting for it: 0 when it started,
// else the Win32 error (ERROR_FILE_NOT_FOUND for a program that is not there).
DWORD LaunchExternal(const std::wstring& commandLine, int showState);
