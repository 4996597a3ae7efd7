// Built-in pass data: fixed bytes, pseudorandom blocks, Gutmann patterns, the RCMP date text.
#include "engine/PassData.h"

#include "engine/ShredRandom.h"

#include <algorithm>
#include <cstdio>

namespace {

struct TMethodInfo {
  const wchar_t* title;
  int passes;  // -1: Passes
};

// Rows are looked up by the method's value used as an index, so their order follows the
// TShredMethod values up to smGutmann.
constexpr TMethodInfo kMethods[] = {
    {L"Zeros", -1},
    {L"Ones", -1},
    {L"Pseudorandom data", -1},
    {L"RCMP (DSX)", 3},
    {L"US DoD 5220.22-M (E)", 3},
    {L"US DoD 5220.22-M (ECE)", 7},
    {L"Gutmann (35 pass)", 35},
};

// Gutmann passes 5 to 31: three-byte patterns, pattern byte 0 first.
constexpr uint8_t kGutmannPatterns[27][3] = {
    {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92},
    {0x24, 0x92, 0x49}, {0x00, 0x00, 0x00}, {0x11, 0x11, 0x11}, {0x22, 0x22, 0x22},
    {0x33, 0x33, 0x33}, {0x44, 0x44, 0x44}, {0x55, 0x55, 0x55}, {0x66, 0x66, 0x66},
    {0x77, 0x77, 0x77}, {0x88, 0x88, 0x88}, {0x99, 0x99, 0x99}, {0xAA, 0xAA, 0xAA},
    {0xBB, 0xBB, 0xBB}, {0xCC, 0xCC, 0xCC}, {0xDD, 0xDD, 0xDD}, {0xEE, 0xEE, 0xEE},
    {0xFF, 0xFF, 0xFF}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49},
    {0x6D, 0xB6, 0xDB}, {0xB6, 0xDB, 0x6D}, {0xDB, 0x6D, 0xB6},
};

void FillByte(TShredBlock& block, uint8_t value) { std::fill(block.begin(), block.end(), value); }

void FillRandom(TShredBlock& block) { shredrandom::FillBytes(block.data(), block.size()); }

// Bytes cycle through the three pattern bytes: position 4 takes pattern[1].
void FillPattern(TShredBlock& block, const uint8_t (&pattern)[3]) {
  for (size_t i = 0; i < block.size(); ++i) block[i] = pattern[i % 3];
}

// Only the low byte of each UTF-16 character is written, and the text repeats over the block. An
// empty text leaves the block unchanged.
void FillText(TShredBlock& block, const std::wstring& text) {
  if (text.empty()) return;
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<uint8_t>(text[i % text.size()] & 0xFF);
}

// The passes of the DoD and RCMP methods that are not one byte throughout.
void FillDoD(int passNumber, TShredBlock& block) {
  // DoD passes 3 and 7 are random. The other passes already got a fixed byte from PassFillByte, so
  // nothing is done for them here.
  if (passNumber == 3 || passNumber == 7) FillRandom(block);
}

void FillRcmp(int passNumber, TShredBlock& block, const std::wstring& rcmpText) {
  if (passNumber == 3) FillText(block, rcmpText);
}

// Passes 1 to 4 and 32 to 35 are random. Pass 5 uses pattern row 0, and pass 31 uses row 26.
void FillGutmann(int passNumber, TShredBlock& block) {
  if (passNumber < 5 || passNumber > 31)
    FillRandom(block);
  else
    FillPattern(block, kGutmannPatterns[passNumber - 5]);
}

}  // namespace

std::wstring MethodDisplayName(TShredMethod method) {
  // Any value past smGutmann has no row and gets an empty name.
  return method <= smGutmann ? kMethods[method].title : L"";
}

int MethodPassTableValue(TShredMethod method) {
  return method <= smGutmann ? kMethods[method].passes : 0;
}

std::wstring RcmpDateText(const SYSTEMTIME& t, const std::wstring& decimalSeparator) {
  wchar_t digits[32];
  // The fields are zero-padded to 4, 2, 2, 2, 2 and 2 digits, giving 14 digits in all.
  std::swprintf(digits, 32, L"%.4d%.2d%.2d%.2d%.2d%.2d", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return L"1" + decimalSeparator + L"40" + digits;
}

std::wstring UserDecimalSeparator() {
  wchar_t sep[8] = {};
  // The returned count includes the terminator, so 0 (a failure) and 1 (an empty separator) both
  // fall back to ".".
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) <= 1) return L".";
  return sep;
}

int PassFillByte(TShredMethod method, int passNumber) {
  switch (method) {
    case smZeros: return 0x00;
    case smOnes: return 0xFF;
    // RCMP passes 1 and 2 are fixed bytes. Pass 3 returns -1 and is filled with the date text.
    case smRCMP: return passNumber == 1 ? 0x00 : passNumber == 2 ? 0xFF : -1;
    case smUSDOD_E:
    case smUSDOD_ECE:
      // 0x00, 0xFF, random, 0x7F, 0x00, 0xFF, random.
      switch (passNumber) {
        case 1: case 5: return 0x00;
        case 2: case 6: return 0xFF;
        case 4: return 0x7F;
        default: return -1;
      }
    default: return -1;
  }
}

void FillBuiltInPassData(TShredMethod method, int passNumber, TShredBlock& block,
                         const std::wstring& rcmpText) {
  // Any pass with a fixed byte ends here; only -1 reaches the switch below.
  if (const int byte = PassFillByte(method, passNumber); byte >= 0) {
    FillByte(block, static_cast<uint8_t>(byte));
    return;
  }
  switch (method) {
    case smZeros:
    // Zeros and Ones always have a fixed byte, so they never reach this case with work to do.
    case smOnes: break;
    case smPseudorandom: FillRandom(block); break;
    case smRCMP: FillRcmp(passNumber, block, rcmpText); break;
    case smUSDOD_E:
    case smUSDOD_ECE: FillDoD(passNumber, block); break;
    case smGutmann: FillGutmann(passNumber, block); break;
  }
}
