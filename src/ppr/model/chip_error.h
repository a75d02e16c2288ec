// A chip description or project that cannot be used: what() says what is wrong and where.
#pragma once

#include <stdexcept>

namespace ppr {

class ChipDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ppr
