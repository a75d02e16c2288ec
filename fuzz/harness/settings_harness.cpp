#include <string>

#include <fmt/format.h>

#include "harness.h"
#include "ppr/store/file_util.h"
#include "ppr/store/recent_mgr.h"
#include "ppr/store/settings.h"

namespace fuzzh {

namespace {

void check_same(const ppr::Settings& a, const ppr::Settings& b, const std::string& text) {
  if (a.map != b.map || a.app_version != b.app_version || a.language != b.language ||
      a.recent.rows() != b.recent.rows() || a.log_to_file != b.log_to_file)
    violation("config.json written at exit reads back different:\n" + text);
}

}  // namespace

void run_settings(std::string_view data) {
  ppr::Settings s = ppr::parse_settings(data);
  if (s.unreadable && !s.map.empty()) violation("an unreadable config.json left values in the settings map");
  (void)s.chinese();

  // Start-up and exit as the main window does them: the recent list from the settings, one project shown,
  // the never-saved entries dropped, the list put back under "RECENT_FILES".
  ppr::RecentMgr recent(150, 5);
  recent.extend(s.recent);
  if (recent.size() > recent.limit()) violation("the recent list holds more entries than its limit");
  for (const auto& e : recent) (void)e;
  recent.open("fuzz", "");
  recent.filterdata();
  ppr::put_recent_files(s.map, recent);

  std::string text;
  try {
    text = ppr::settings_text(s.map);
  } catch (const ppr::FileError&) {
    return;  // a text that is not UTF-8 cannot be written; the exit reports it
  }
  const ppr::Settings back = ppr::parse_settings(text);
  if (back.unreadable) violation("config.json written at exit does not read back:\n" + text);
  if (back.map != s.map) violation("config.json written at exit holds other values:\n" + text);
  if (ppr::settings_text(back.map) != text) violation("config.json does not rewrite to the same bytes:\n" + text);
  // A second start from the written file sees what the first one wrote.
  ppr::Settings again = ppr::parse_settings(ppr::settings_text(back.map));
  check_same(back, again, text);
}

}  // namespace fuzzh
