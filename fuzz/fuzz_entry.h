// The libFuzzer entry of one target: the harness on the input, a broken property turned into a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <spdlog/spdlog.h>

#include "harness/harness.h"
#include "json_mutator.h"

namespace fuzzh {

inline int run_guarded(void (*run)(std::string_view), const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    spdlog::set_level(spdlog::level::off);  // the tables log their build times at debug level
    return true;
  }();
  (void)quiet;
  try {
    run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Violation& v) {
    std::fprintf(stderr, "property violated: %s\n", v.what.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace fuzzh

#define MUXSMITH_FUZZ_TARGET(run_function)                                            \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    return fuzzh::run_guarded(&fuzzh::run_function, data, size);                      \
  }

#define MUXSMITH_JSON_MUTATOR(separator)                                                                     \
  extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, \
                                                 unsigned int seed) {                                        \
    return fuzzh::mutate_json(data, size, max_size, seed, separator);                                        \
  }
