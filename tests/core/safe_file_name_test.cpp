#include <gtest/gtest.h>

#include "ppr/store/file_util.h"

namespace {

// A name proposed from free text is one that Windows (where the program mostly runs, and where files are
// copied to) would create, and names the file the person sees in the dialog.
TEST(SafeFileName, ReplacesWhatNoPlatformAcceptsAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* name;
  };
  const Case cases[] = {
      {"board-package.svg", "board-package.svg"},
      {"<rev \"B\">-package.svg", "_rev _B__-package.svg"},
      {"a:b/c\\d|e?f*g-package.svg", "a_b_c_d_e_f_g-package.svg"},
      {"tab\there\nnew-package.svg", "tab_here_new-package.svg"},
      {"R&D board #2 (v1.0)-package.svg", "R&D board #2 (v1.0)-package.svg"},
      {"\xe6\x9d\xbf\xe5\xad\x90-package.svg", "\xe6\x9d\xbf\xe5\xad\x90-package.svg"},  // 板子: kept as it is
      {"board. . ", "board"},                                                            // Windows drops these
      {"CON", "_CON"},
      {"nul.svg", "_nul.svg"},
      {"Com1 .txt", "_Com1 .txt"},
      {"CONSOLE.svg", "CONSOLE.svg"},
      {"LPT10", "LPT10"},
      {"...", "_"},
      {"", "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(ppr::safe_file_name(c.text), c.name) << c.text;
}

}  // namespace
