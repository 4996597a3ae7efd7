// Measures the free-space wipe against a bare fill of the same drive: the engine's wipe with one
// zero pass, and a loop that fills the free space with 1 MiB write-through blocks, flushes and
// deletes, run in turn. Prints the median seconds of each and "ratio free-space <engine
// throughput / bare throughput>" (the median of the rounds' ratios); and the same against a
// bare fill in pieces the size of the wipe's fillers, each flushed ("ratio free-space-in-pieces").
// Use a scratch drive: all of them fill it completely.
//   FreeSpaceBench <drive letter> [rounds]
#include "BenchTiming.h"
#include "engine/Shredder.h"
#include "fsutil/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The same bytes the wipe writes, with nothing else: files of `fileSize` bytes (the last one
// until the volume refuses more), write-through, each flushed, then deleted.
void BareFill(wchar_t letter, int64_t fileSize) {
  const std::wstring prefix = std::wstring(1, letter) + L":\\bare-fill.";
  std::vector<uint8_t> block(1 << 20, 0);
  int files = 0;
  for (bool full = false; !full;) {
    tk::UniqueKernelHandle h(::CreateFileW((prefix + std::to_wstring(++files)).c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!h) break;
    for (int64_t left = fileSize; left > 0;) {
      DWORD written = 0;
      ::WriteFile(h.Get(), block.data(), DWORD(std::min<int64_t>(left, int64_t(block.size()))), &written, nullptr);
      if (written == 0) {
        full = true;
        break;
      }
      left -= written;
    }
    ::FlushFileBuffers(h.Get());
  }
  for (int k = 1; k <= files; ++k) ::DeleteFileW((prefix + std::to_wstring(k)).c_str());
}

int64_t FreeBytes(wchar_t letter) {
  ULARGE_INTEGER available{};
  const std::wstring root = std::wstring(1, letter) + L":\\";
  return ::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr) ? int64_t(available.QuadPart) : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: FreeSpaceBench <drive letter> [rounds]\n");
    return 2;
  }
  const wchar_t letter = argv[1][0];
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
  TShredder engine;
  engine.SetMethod(smZeros);
  // The wipe's fillers, the size of all but the last, for the bare fill in the same pieces.
  const int64_t cluster = TShredder::QueryClusterSize(std::wstring(1, letter) + L":\\");
  const int64_t fillerSize = (engine.FillerSizeForFreeSpace(FreeBytes(letter)) + cluster - 1) / cluster * cluster;
  // Each round runs all three, in turn in another order (a fill may leave the volume busy for
  // whatever comes next); the ratios are taken per round.
  std::vector<double> wipe, bare, pieces, ratios, pieceRatios;
  auto runWipe = [&] {
    const double t = Seconds();
    const TShredOutcome outcome = engine.OverwriteDriveFreeSpace(std::wstring(1, letter), true);
    wipe.push_back(Seconds() - t);
    if (outcome != soCompleted) std::printf("wipe outcome %d\n", int(outcome));
  };
  auto runBare = [&](std::vector<double>& times, int64_t fileSize) {
    const double t = Seconds();
    BareFill(letter, fileSize);
    times.push_back(Seconds() - t);
  };
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) {
      switch ((r + k) % 3) {
        case 0: runWipe(); break;
        case 1: runBare(bare, INT64_MAX); break;
        default: runBare(pieces, fillerSize); break;
      }
    }
    ratios.push_back(bare.back() / wipe.back());
    pieceRatios.push_back(pieces.back() / wipe.back());
    std::printf("round %d: engine %.2f s, bare fill %.2f s, in fillers' pieces %.2f s\n", r + 1, wipe.back(),
                bare.back(), pieces.back());
  }
  std::printf("engine %.2f s, bare fill %.2f s, in pieces of %lld MiB %.2f s (medians of %d)\n", Median(wipe),
              Median(bare), (long long)(fillerSize >> 20), Median(pieces), rounds);
  std::printf("ratio free-space %.2f\n", Median(ratios));
  std::printf("ratio free-space-in-pieces %.2f\n", Median(pieceRatios));
  return 0;
}
