// The libFuzzer entry of one target: the harness on the input, a broken property turned into a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// Puts "-max_len=BYTES" right after the program name, so that the target's own input cap applies unless the
// command line names one (a later flag wins in libFuzzer).
inline int default_max_len(int* argc, char*** argv, std::size_t bytes) {
  static std::string flag;
  static std::vector<char*> args;
  flag = "-max_len=" + std::to_string(bytes);
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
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

// The longest input of a target when the command line gives no -max_len. A JSON target needs room for its
// largest seed and for a text nested far past the readers' depth limit: the nesting that once overflowed
// the stack took 80,000 levels, 160 KB.
#define MUXSMITH_FUZZ_MAX_LEN(bytes) \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzzh::default_max_len(argc, argv, bytes); }
