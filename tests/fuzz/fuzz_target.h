// A fuzz target is one function over the fuzzed bytes. Built with
// ZELKVON_LIBFUZZER it is also the libFuzzer entry point of its own binary;
// in the test binary the committed corpus is replayed through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef ZELKVON_LIBFUZZER
#define ZV_FUZZ_ENTRY(name)                                                 \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return Fuzz##name(data, size);                                          \
  }
#else
#define ZV_FUZZ_ENTRY(name)
#endif

#define ZV_FUZZ_TARGET(name)                        \
  int Fuzz##name(const uint8_t* data, size_t size); \
  ZV_FUZZ_ENTRY(name)                               \
  int Fuzz##name(const uint8_t* data, size_t size)

// A property of the door that must hold for every input.
#define ZV_FUZZ_CHECK(condition)                                                               \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)
