// config.json bytes, as start-up reads them and exit writes them back.
#include "fuzz_entry.h"

MUXSMITH_FUZZ_TARGET(run_settings)
MUXSMITH_JSON_MUTATOR({})
