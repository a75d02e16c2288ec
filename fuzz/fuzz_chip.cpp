// A chip description, and everything a new project on it does with its tables.
#include "fuzz_entry.h"

MUXSMITH_FUZZ_TARGET(run_chip)
MUXSMITH_JSON_MUTATOR({})
MUXSMITH_FUZZ_MAX_LEN(262144)
