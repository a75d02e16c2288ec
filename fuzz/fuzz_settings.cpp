// config.json bytes, as start-up reads them and exit writes them back.
#include "fuzz_entry.h"

MUXSMITH_FUZZ_TARGET(run_settings)
MUXSMITH_JSON_MUTATOR({})
MUXSMITH_FUZZ_MAX_LEN(196608)
