// Measures the free-space wipe against a bare fill of the same drive: the engine's wipe with one
// zero pass, and a loop that fills the free space with 1 MiB write-through blocks, flushes and
// deletes, run alternately. Prints the median seconds of each and "ratio free-space <engine
// throughput / bare throughput>" (the median of the rounds' ratios). Use a scratch drive: both
// fill it completely.
//   FreeSpaceBench <drive letter> [rounds]
#include "BenchTiming.h"
#include "engine/Shredder.h"
#include "toolkit/Application.h"
#include "toolkit/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The same bytes the wipe writes, with nothing else: one file, write-through, until refused.
void BareFill(wchar_t letter) {
  const std::wstring path = std::wstring(1, letter) + L":\\bare-fill.tmp";
  std::vector<uint8_t> block(1 << 20, 0);
  {
    tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    DWORD written = 1;
    while (h && written > 0) {
      written = 0;
      ::WriteFile(h.Get(), block.data(), DWORD(block.size()), &written, nullptr);
    }
    if (h) ::FlushFileBuffers(h.Get());
  }
  ::DeleteFileW(path.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: FreeSpaceBench <drive letter> [rounds]\n");
    return 2;
  }
  const wchar_t letter = argv[1][0];
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
  tk::Application().Initialize();
  TShredder engine;
  engine.SetMethod(smZeros);
  // Each round runs both, the one first that went second in the round before (a fill may
  // leave the volume busy for whatever comes next); the ratio is taken per round.
  std::vector<double> wipe, bare, ratios;
  auto runWipe = [&] {
    const double t = Seconds();
    const TShredOutcome outcome = engine.OverwriteDriveFreeSpace(std::wstring(1, letter), true);
    wipe.push_back(Seconds() - t);
    if (outcome != soCompleted) std::printf("wipe outcome %d\n", int(outcome));
  };
  auto runBare = [&] {
    const double t = Seconds();
    BareFill(letter);
    bare.push_back(Seconds() - t);
  };
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      runWipe();
      runBare();
    } else {
      runBare();
      runWipe();
    }
    ratios.push_back(bare.back() / wipe.back());
    std::printf("round %d: engine %.2f s, bare fill %.2f s\n", r + 1, wipe.back(), bare.back());
  }
  std::printf("engine %.2f s, bare fill %.2f s (medians of %d)\n", Median(wipe), Median(bare), rounds);
  std::printf("ratio free-space %.2f\n", Median(ratios));
  return 0;
}
