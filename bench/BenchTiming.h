// Timing shared by the benchmarks: a monotonic clock in seconds and the median of the rounds.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

inline double Seconds() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f{};
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
