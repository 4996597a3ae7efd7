// Text helpers: character counts, numbered placeholders and the translation hook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fsutil {

int CountChar(wchar_t ch, const std::wstring& text);

// One value for a numbered placeholder: integers in decimal, strings and characters as they are.
class TSubstArg {
 public:
  TSubstArg(int v) : FText(std::to_wstring(v)) {}
  TSubstArg(unsigned v) : FText(std::to_wstring(v)) {}
  TSubstArg(long v) : FText(std::to_wstring(v)) {}
  TSubstArg(unsigned long v) : FText(std::to_wstring(v)) {}
  TSubstArg(long long v) : FText(std::to_wstring(v)) {}
  TSubstArg(unsigned long long v) : FText(std::to_wstring(v)) {}
  TSubstArg(wchar_t c) : FText(1, c) {}
  TSubstArg(const wchar_t* s) : FText(s ? s : L"") {}
  TSubstArg(std::wstring s) : FText(std::move(s)) {}
  const std::wstring& Text() const { return FText; }

 private:
  std::wstring FText;
};

// Replaces each %N by args[N-1] in one pass from left to right; what was put in is never
// searched again.
std::wstring SubstituteParams(const std::wstring& templ, const std::vector<TSubstArg>& args);

// UTF-8 for messages of exceptions.
std::string ToUtf8(const std::wstring& text);

// "4.2 MB" for a byte count.
std::wstring FormatBytes(int64_t bytes);

// "1 file", "3 files": the count with the word that goes with it.
std::wstring CountOf(int64_t count, const wchar_t* one, const wchar_t* many);

// Every user-visible text passes through here; the hook for a translation layer.
std::wstring TranslateText(const std::wstring& text);

}  // namespace fsutil
