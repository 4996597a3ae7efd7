// Paths shortened in the middle to fit a width: the root and the file's name stay readable.
#pragma once

#include <functional>
#include <string>

namespace dialogs {

// How wide a text is drawn, in pixels (or any unit the width is given in).
using TTextMeasure = std::function<int(const std::wstring&)>;

// "C:\Users\me\Documents\Taxes\2026\return.pdf" becomes "C:\Users\...\2026\return.pdf":
// folders go from the middle, the ones nearest the file last. When even "C:\...\name" is too
// wide, the end of the name stays (so its extension shows) behind "...".
std::wstring ShortenPathToFit(const std::wstring& path, int width, const TTextMeasure& measure);

// A text that ends in a path ("Tamberlock (Zeros pass 1/1) C:\..."): its start kept whole and
// the path shortened to the room left. A text without a path is returned as it is.
std::wstring ShortenTrailingPathToFit(const std::wstring& text, int width, const TTextMeasure& measure);

}  // namespace dialogs
