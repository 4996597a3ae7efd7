// Measures how fast the pseudorandom pass data is made: 1 MiB blocks, as the engine fills them.
// Prints "pass-data <GiB/s> GiB/s" (the median of several rounds). CPU only: no disk involved.
#include "engine/ShredRandom.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int wmain() {
  std::vector<uint8_t> block(1 << 20);
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  std::vector<double> rates;
  for (int round = 0; round < 7; ++round) {
    LARGE_INTEGER start{}, end{};
    const int blocks = 512;
    ::QueryPerformanceCounter(&start);
    for (int b = 0; b < blocks; ++b) shredrandom::FillBytes(block.data(), block.size());
    ::QueryPerformanceCounter(&end);
    const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    rates.push_back(double(blocks) / 1024.0 / seconds);
  }
  std::sort(rates.begin(), rates.end());
  std::printf("pass-data %.2f GiB/s\n", rates[rates.size() / 2]);
  return 0;
}
