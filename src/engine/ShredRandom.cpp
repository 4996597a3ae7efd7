// The process-wide pseudorandom generator.
#include "engine/ShredRandom.h"

#include <windows.h>

namespace shredrandom {

namespace {

uint32_t InitialSeed() {
  LARGE_INTEGER counter{};
  if (::QueryPerformanceCounter(&counter)) return static_cast<uint32_t>(counter.QuadPart);
  return ::GetTickCount();
}

uint32_t g_state = InitialSeed();

inline uint32_t Step() {
  g_state = g_state * 134775813u + 1u;
  return g_state;
}

}  // namespace

uint32_t Draw(uint32_t n) { return static_cast<uint32_t>((uint64_t{Step()} * n) >> 32); }

namespace {

constexpr uint32_t kMultiplier = 134775813u;
constexpr uint32_t kIncrement = 1u;

// k steps of the generator at once: state -> a * state + c.
struct TJump {
  uint32_t a = 1, c = 0;
  uint32_t Apply(uint32_t s) const { return a * s + c; }
};

// Composes `first` then `second`.
TJump Then(TJump first, TJump second) { return {second.a * first.a, second.a * first.c + second.c}; }

TJump JumpOf(uint64_t steps) {
  TJump result, power{kMultiplier, kIncrement};
  for (; steps; steps >>= 1, power = Then(power, power))
    if (steps & 1) result = Then(result, power);
  return result;
}

constexpr size_t kLanes = 128;

// Writes whole rounds of kLanes bytes; returns how many bytes it wrote.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline size_t FillLanes(uint8_t* data, size_t length, uint32_t (&lane)[kLanes], uint32_t a, uint32_t c) {
  size_t i = 0;
  for (; i + kLanes <= length; i += kLanes) {
    for (size_t j = 0; j < kLanes; ++j) {
      data[i + j] = static_cast<uint8_t>(lane[j] >> 24);
      lane[j] = lane[j] * a + c;
    }
  }
  return i;
}

size_t FillLanesPortable(uint8_t* data, size_t length, uint32_t (&lane)[kLanes], uint32_t a, uint32_t c) {
  return FillLanes(data, length, lane, a, c);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same loop where the processor multiplies eight 32-bit lanes in one instruction.
__attribute__((target("avx2"))) size_t FillLanesAvx2(uint8_t* data, size_t length, uint32_t (&lane)[kLanes],
                                                     uint32_t a, uint32_t c) {
  return FillLanes(data, length, lane, a, c);
}

bool HaveAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have;
}
#endif

}  // namespace

// The same stream as one step per byte, made by kLanes generators side by side, each kLanes
// steps ahead of the one before: lane j gives the bytes j, j + kLanes, j + 2 kLanes, ...
// The lanes are independent, so the compiler runs them in vector registers.
void FillBytes(uint8_t* data, size_t length) {
  uint32_t s = g_state;
  size_t i = 0;
  if (length >= 4 * kLanes) {
    static const TJump stride = JumpOf(kLanes);
    uint32_t lane[kLanes];
    for (size_t j = 0; j < kLanes; ++j) lane[j] = s = s * kMultiplier + kIncrement;
#if defined(__GNUC__) && defined(__x86_64__)
    i = HaveAvx2() ? FillLanesAvx2(data, length, lane, stride.a, stride.c)
                   : FillLanesPortable(data, length, lane, stride.a, stride.c);
#else
    i = FillLanesPortable(data, length, lane, stride.a, stride.c);
#endif
    // The state after the last byte written: one step before lane 0's next value.
    s = JumpOf(i).Apply(g_state);
  }
  for (; i < length; ++i) {
    s = s * kMultiplier + kIncrement;
    data[i] = static_cast<uint8_t>(s >> 24);
  }
  g_state = s;
}

uint32_t State() { return g_state; }
void SetState(uint32_t state) { g_state = state; }

}  // namespace shredrandom
