// A pinctrl include file, optionally followed by kDtsSeparator and an IO-domain include file, imported
// into a new project of a demo chip.
#include "fuzz_entry.h"

MUXSMITH_FUZZ_TARGET(run_dts_import)
MUXSMITH_FUZZ_MAX_LEN(65536)
