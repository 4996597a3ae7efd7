// Measures the free-space wipe against a bare fill of the same drive: the engine's wipe with one
// zero pass, and a loop that fills the free space with 1 MiB write-through blocks, flushes and
// deletes, run in turn. Also a bare fill in pieces the size of the wipe's fillers, each flushed.
// Prints every round, then each figure's minimum, median and maximum over the rounds after the
// first (the first round of a fresh volume is shown apart: it may pay for the volume's first
// use), the wipe's phases as its progress names them (start, fill, free file records, ...,
// removal), and "ratio free-space <bare fill time / wipe time>" (the median of the rounds'
// ratios) and "ratio free-space-in-pieces".
// Use a scratch drive: all of them fill it completely. scripts/bench-free-space makes one.
//   FreeSpaceBench <drive letter> [rounds] [largest filler in MiB] [write size in KiB]
// (the last two set the engine's filler size cap and its write size, to compare layouts).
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

// Seconds per phase, in the order the phases came.
using TPhases = std::vector<std::pair<std::string, double>>;

// The wipe's phases as its status line names them: the text before a colon or an ellipsis
// ("Filling free space: 1 GB of 6 GB" is the phase "Filling free space"). Each phase lasts
// until the next one starts; "start" is the time before the first.
class TPhaseClock : public TSilentProgress {
 public:
  void Begin() {
    FPhases.clear();
    FCurrent = "start";
    FSince = Seconds();
  }
  void SetStatusText(const std::wstring& text) override {
    std::string phase;
    for (wchar_t c : text) {
      if (c == L':' || c == L'\u2026' || c == L'.') break;
      phase += c < 128 ? char(c) : '?';
    }
    if (phase == FCurrent) return;
    Switch(phase);
  }
  TPhases End() {
    Switch("");
    return FPhases;
  }

 private:
  void Switch(const std::string& phase) {
    const double now = Seconds();
    auto known = std::find_if(FPhases.begin(), FPhases.end(), [&](const auto& p) { return p.first == FCurrent; });
    if (known == FPhases.end()) FPhases.emplace_back(FCurrent, now - FSince);
    else known->second += now - FSince;
    FCurrent = phase;
    FSince = now;
  }
  TPhases FPhases;
  std::string FCurrent;
  double FSince = 0;
};

void PrintSpread(const char* name, const std::vector<double>& values, const char* unit) {
  if (values.empty()) return;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  std::printf("  %-28s min %7.3f  median %7.3f  max %7.3f %s\n", name, sorted.front(), Median(values), sorted.back(), unit);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: FreeSpaceBench <drive letter> [rounds] [largest filler in MiB] [write size in KiB]\n");
    return 2;
  }
  const wchar_t letter = argv[1][0];
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
  TShredder engine;
  engine.SetMethod(smZeros);
  if (argc > 3) engine.SetFillerFileSize(int32_t(std::clamp(_wtoi(argv[3]), 1, 2047)) << 20);
  if (argc > 4) engine.SetFillerBlockSize(int32_t(std::clamp(_wtoi(argv[4]), 4, 65536)) << 10);
  TPhaseClock clock;
  engine.SetProgress(&clock);
  // The wipe's fillers, the size of all but the last, for the bare fill in the same pieces.
  const int64_t cluster = TShredder::QueryClusterSize(std::wstring(1, letter) + L":\\");
  const int64_t free = FreeBytes(letter);
  const int64_t fillerSize = (engine.FillerSizeForFreeSpace(free) + cluster - 1) / cluster * cluster;
  std::printf("volume %c: %.1f MiB free, cluster %lld bytes, fillers of %.1f MiB, writes of %d KiB\n", char(letter),
              double(free) / 1048576.0, (long long)cluster, double(fillerSize) / 1048576.0,
              engine.FillerBlockSize() >> 10);
  // Each round runs all three, in turn in another order (a fill may leave the volume busy for
  // whatever comes next); the ratios are taken per round.
  std::vector<double> wipe, bare, pieces;
  std::vector<TPhases> phases;
  auto runWipe = [&] {
    clock.Begin();
    const double t = Seconds();
    const TShredResult result = engine.WipeDriveFreeSpace(std::wstring(1, letter), true);
    wipe.push_back(Seconds() - t);
    phases.push_back(clock.End());
    if (result.outcome != soCompleted) std::printf("wipe outcome %d, error %lu\n", int(result.outcome), result.error);
  };
  auto runBare = [&](std::vector<double>& times, int64_t fileSize) {
    const double t = Seconds();
    BareFill(letter, fileSize);
    times.push_back(Seconds() - t);
  };
  // FREESPACEBENCH_FIRST=bare starts the first round with the bare fill instead of the wipe:
  // whatever the first fill of a fresh volume pays then falls on the bare fill.
  wchar_t first[16] = {};
  const int shift = ::GetEnvironmentVariableW(L"FREESPACEBENCH_FIRST", first, 16) && _wcsicmp(first, L"bare") == 0 ? 1 : 0;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) {
      switch ((r + k + shift) % 3) {
        case 0: runWipe(); break;
        case 1: runBare(bare, INT64_MAX); break;
        default: runBare(pieces, fillerSize); break;
      }
    }
    std::printf("round %d: wipe %.2f s (", r + 1, wipe.back());
    const char* separator = "";
    for (const auto& [name, seconds] : phases.back()) {
      std::printf("%s%s %.3f", separator, name.c_str(), seconds);
      separator = ", ";
    }
    std::printf("), bare fill %.2f s, in the fillers' pieces %.2f s, ratio %.2f\n", bare.back(), pieces.back(),
                bare.back() / wipe.back());
  }
  // The first round apart; the spread of the others (all of them when there is only one).
  const size_t from = rounds > 1 ? 1 : 0;
  auto tail = [&](const std::vector<double>& v) { return std::vector<double>(v.begin() + from, v.end()); };
  std::vector<double> ratios, pieceRatios;
  std::vector<std::pair<std::string, std::vector<double>>> phaseTimes;
  for (size_t r = from; r < wipe.size(); ++r) {
    ratios.push_back(bare[r] / wipe[r]);
    pieceRatios.push_back(pieces[r] / wipe[r]);
    for (const auto& [name, seconds] : phases[r]) {
      auto known = std::find_if(phaseTimes.begin(), phaseTimes.end(), [&](const auto& p) { return p.first == name; });
      if (known == phaseTimes.end()) phaseTimes.push_back({name, {seconds}});
      else known->second.push_back(seconds);
    }
  }
  std::printf("first round: wipe %.2f s, bare fill %.2f s, in pieces %.2f s, ratio %.2f\n", wipe[0], bare[0],
              pieces[0], bare[0] / wipe[0]);
  std::printf("rounds %zu to %d:\n", from + 1, rounds);
  PrintSpread("wipe", tail(wipe), "s");
  for (const auto& [name, times] : phaseTimes) PrintSpread(("  " + name).c_str(), times, "s");
  PrintSpread("bare fill, one file", tail(bare), "s");
  PrintSpread("bare fill, fillers' pieces", tail(pieces), "s");
  PrintSpread("ratio free-space", ratios, "");
  PrintSpread("ratio free-space-in-pieces", pieceRatios, "");
  std::printf("ratio free-space %.2f\n", Median(ratios));
  std::printf("ratio free-space-in-pieces %.2f\n", Median(pieceRatios));
  return 0;
}
