// Text helpers.
#include "fsutil/Text.h"

namespace fsutil {

int CountChar(wchar_t ch, const std::wstring& text) {
  int n = 0;
  for (wchar_t c : text)
    if (c == ch) ++n;
  return n;
}

std::wstring SubstituteParams(const std::wstring& templ, const std::vector<TSubstArg>& args) {
  std::wstring result = templ;
  for (size_t i = args.size(); i-- > 0;) {
    const std::wstring key = L"%" + std::to_wstring(i + 1);
    const std::wstring& value = args[i].Text();
    for (size_t pos = result.find(key); pos != std::wstring::npos;
         pos = result.find(key, pos + value.size())) {
      result.replace(pos, key.size(), value);
    }
  }
  return result;
}

std::wstring TranslateText(const std::wstring& text) { return text; }

}  // namespace fsutil
