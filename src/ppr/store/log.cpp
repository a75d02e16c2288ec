/*
 * Sets spdlog's default logger in two stages. start_log_buffer points it at an in-memory sink,
 * shared through pending_sink(); init_log then picks a file or standard error and hands that sink
 * to install, which replays the held records before it swaps the default logger.
 */
#include "ppr/store/log.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"

namespace ppr {
namespace {

// Holds the records written while the destination is not known yet.
class PendingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<spdlog::details::log_msg_buffer> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(records_, {});
  }

 protected:
  // base_sink calls this with mutex_ held. The message only views the caller's text, so
  // log_msg_buffer copies it to outlast the call.
  void sink_it_(const spdlog::details::log_msg& msg) override { records_.emplace_back(msg); }
  void flush_() override {}

 private:
  std::vector<spdlog::details::log_msg_buffer> records_;
};

std::shared_ptr<PendingSink>& pending_sink() {
  static std::shared_ptr<PendingSink> sink;
  return sink;
}

void install(const spdlog::sink_ptr& sink) {
  auto logger = std::make_shared<spdlog::logger>("muxsmith", sink);
  // Must precede the replay: it gives the sink the formatter that the held records are written
  // with.
  logger->set_pattern("%s:%!    %v");
  logger->set_level(spdlog::level::debug);
  logger->flush_on(spdlog::level::debug);
  // The exchange empties the slot, so a later install replays nothing twice.
  if (const std::shared_ptr<PendingSink> held = std::exchange(pending_sink(), nullptr)) {
    for (const auto& record : held->take()) sink->log(record);
    // Records passed straight to the sink bypass the logger's flush_on.
    sink->flush();
  }
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace

void start_log_buffer() {
  if (!pending_sink()) pending_sink() = std::make_shared<PendingSink>();
  auto logger = std::make_shared<spdlog::logger>("muxsmith", pending_sink());
  logger->set_level(spdlog::level::debug);
  spdlog::set_default_logger(std::move(logger));
}

LogTarget init_log(const fs::path& program_dir, bool to_file) {
  LogTarget target{program_dir, {}};
  if (!to_file) {
    install(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    return target;
  }
  std::error_code ec;
  const fs::path log_dir = program_dir / "Log";
  fs::create_directories(log_dir, ec);
  // Asks for the folder itself, so a Log that already existed counts too.
  if (fs::is_directory(log_dir, ec)) target.log_dir = log_dir;
  const fs::path file = target.log_dir / ("log_" + local_date() + ".txt");
  try {
    // If the file cannot be opened, the sink's constructor throws before install runs, so the held
    // records are still there for the fallback.
    install(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.native(), false));
    target.log_file = file;
  } catch (const spdlog::spdlog_ex& e) {
    install(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    SPDLOG_DEBUG("cannot open the log file {}: {}; logging to the console", shown_path(file), e.what());
  }
  return target;
}

}  // namespace ppr
