// The command line of muxsmith-cli, one argument per NUL-separated piece.
#include "fuzz_entry.h"

MUXSMITH_FUZZ_TARGET(run_cli_args)
MUXSMITH_FUZZ_MAX_LEN(512)
