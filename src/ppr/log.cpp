/*
 * Routes the program's debug messages through one default spdlog logger, writing either to
 * standard error or to a dated text file. A failure to create the folder or open the file lowers
 * the destination step by step instead of stopping the program.
 */
#include "ppr/log.h"

#include <memory>
#include <system_error>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "ppr/file_util.h"

namespace ppr {
namespace {

void install(spdlog::sink_ptr sink) {
  auto logger = std::make_shared<spdlog::logger>("muxsmith", std::move(sink));
  logger->set_pattern("%s:%!    %v");
  logger->set_level(spdlog::level::debug);
  // Flushing at the lowest level used here puts each message out at once, so the last lines before
  // a crash are kept.
  logger->flush_on(spdlog::level::debug);
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace

LogTarget init_log(const fs::path& program_dir, bool to_file) {
  LogTarget target{program_dir, {}};
  if (!to_file) {
    install(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    return target;
  }
  std::error_code ec;
  const fs::path log_dir = program_dir / "Log";
  fs::create_directories(log_dir, ec);
  if (fs::is_directory(log_dir, ec)) target.log_dir = log_dir;
  const fs::path file = target.log_dir / ("log_" + local_date() + ".txt");
  try {
    // The false means append: a second run on the same day continues that day's file.
    install(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false));
    target.log_file = file;
  } catch (const spdlog::spdlog_ex& e) {
    install(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    SPDLOG_DEBUG("cannot open the log file {}: {}; logging to the console", file.string(), e.what());
  }
  return target;
}

}  // namespace ppr
