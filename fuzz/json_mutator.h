// Structure-aware mutation for the JSON readers: most mutations edit the parsed document (replace, drop,
// duplicate or move a value, rename a key, change a text or a number) and write it back, so an input
// stays JSON and reaches the code behind the parser; the rest are libFuzzer's byte mutations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzh {

// Mutates data[0, size) in place into at most max_size bytes and returns the new size. Inputs made of
// parts joined by `separator` (when not empty) have one part mutated at a time.
std::size_t mutate_json(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed,
                        std::string_view separator = {});

}  // namespace fuzzh
