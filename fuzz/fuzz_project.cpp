// A project file (and a second one to compare it with) on a fixed chip description.
#include "fuzz_entry.h"

MUXSMITH_FUZZ_TARGET(run_project)
MUXSMITH_JSON_MUTATOR(fuzzh::kProjectSeparator)
MUXSMITH_FUZZ_MAX_LEN(196608)
