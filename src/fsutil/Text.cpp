// Text helpers.
#include "fsutil/Text.h"

#include <windows.h>

#include <cstdio>

namespace fsutil {

// Every occurrence is counted, so an empty text gives 0.
int CountChar(wchar_t ch, const std::wstring& text) {
  int n = 0;
  for (wchar_t c : text)
    if (c == ch) ++n;
  return n;
}

std::wstring SubstituteParams(const std::wstring& templ, const std::vector<TSubstArg>& args) {
  // One walk from left to right: a value put in is never read again, so a "%3" inside a
  // file name stays as it is. The longest number that has a value wins (%10 over %1).
  std::wstring result;
  result.reserve(templ.size());
  for (size_t i = 0; i < templ.size();) {
    if (templ[i] == L'%') {
      size_t end = i + 1;
      while (end < templ.size() && templ[end] >= L'0' && templ[end] <= L'9') ++end;
      size_t taken = 0;
      // The longest prefix is tried first, then shorter ones: with three args, "%12" finds no 12th
      // value, so it falls back to %1 followed by a literal "2".
      for (size_t digits = end - i - 1; digits > 0 && !taken; --digits) {
        const size_t number = std::stoul(templ.substr(i + 1, digits));
        if (number >= 1 && number <= args.size()) {
          result += args[number - 1].Text();
          taken = digits;
        }
      }
      // When no number has a value (%0, %9 with fewer args, or a bare %), the '%' is copied as an
      // ordinary character and the digits follow on later turns.
      if (taken) {
        i += 1 + taken;
        continue;
      }
    }
    result += templ[i++];
  }
  return result;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures the UTF-8 length; the second fills a string of exactly that size.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring CountOf(int64_t count, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(count) + L" " + (count == 1 ? one : many);
}

std::wstring FormatBytes(int64_t bytes) {
  static const wchar_t* kUnits[] = {L"bytes", L"KB", L"MB", L"GB", L"TB"};
  // Values below 1024, negatives included, print as a whole count; otherwise the value is divided
  // until it is under 1024 or reaches TB, so 1536 gives "1.5 KB".
  if (bytes < 1024) return std::to_wstring(bytes) + L" bytes";
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) value /= 1024, ++unit;
  wchar_t text[32];
  std::swprintf(text, 32, L"%.1f %ls", value, kUnits[unit]);
  return text;
}

std::wstring TranslateText(const std::wstring& text) { return text; }

}  // namespace fsutil
