/*
 * Points the logger at a scratch folder with init_log, writes records through one helper and
 * compares the bytes of the daily log file with the expected text. init_log replaces spdlog's
 * process-wide default logger, so the tests share that one global and the fixture puts the earlier
 * logger back after each of them. For records made before the destination is known,
 * start_log_buffer has to be called first; the next init_log then delivers them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"
#include "ppr/store/log.h"
#include "scratch.h"

using namespace ppr;

namespace {

// Restores the logger the test program had, whatever init_log installs.
class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { spdlog::set_default_logger(saved_); }
  // Taken while the fixture is built, before a test body can call init_log; the shared pointer
  // keeps the old logger alive while another one is the default.
  std::shared_ptr<spdlog::logger> saved_ = spdlog::default_logger();
};

// The expected texts contain the names of this file and this function, which SPDLOG_DEBUG takes
// from where it stands, so renaming either breaks them. The "{}" keeps braces in a message from
// being read as a format.
void write_record(const std::string& message) { SPDLOG_DEBUG("{}", message); }

}  // namespace

TEST_F(LogTest, FileLogAppendsRecordsInTheDailyFile) {
  scratch::ScratchDir dir;
  const fs::path expected = dir / "Log" / ("log_" + local_date() + ".txt");
  fs::create_directory(dir / "Log");
  write_file_atomic(expected, "earlier run\n", LineEnd::LF);

  const LogTarget t = init_log(dir.path(), true);
  EXPECT_EQ(t.log_dir, dir / "Log");
  EXPECT_EQ(t.log_file, expected);
  write_record("first");
  write_record("\xe4\xb8\xad");
  // Nothing flushes or closes the logger before this read, so the records must already be in the
  // file.
  EXPECT_EQ(read_file(expected),
            "earlier run\n" + scratch::platform_lines(
                                  "log_test.cpp:write_record    first\nlog_test.cpp:write_record    \xe4\xb8\xad\n"));
}

TEST_F(LogTest, LogFolderIsMadeOrReplacedByTheProgramFolder) {
  scratch::ScratchDir made;
  const LogTarget t = init_log(made.path(), true);
  EXPECT_TRUE(fs::is_directory(made / "Log"));
  EXPECT_EQ(t.log_file.parent_path(), made / "Log");

  scratch::ScratchDir blocked;
  // A plain file named like the folder makes it impossible to create the folder, which forces the
  // fallback.
  write_file_atomic(blocked / "Log", "a file in the way", LineEnd::LF);
  const LogTarget b = init_log(blocked.path(), true);
  EXPECT_EQ(b.log_dir, blocked.path());
  EXPECT_EQ(b.log_file, blocked / ("log_" + local_date() + ".txt"));
  write_record("fallback");
  EXPECT_EQ(read_file(b.log_file), scratch::platform_lines("log_test.cpp:write_record    fallback\n"));
}

TEST_F(LogTest, ConsoleLogRemovesTheFileDestination) {
  scratch::ScratchDir dir;
  const LogTarget f = init_log(dir.path(), true);
  write_record("to file");
  const LogTarget c = init_log(dir.path(), false);
  EXPECT_EQ(c.log_dir, dir.path());
  EXPECT_TRUE(c.log_file.empty());
  EXPECT_TRUE(spdlog::default_logger()->should_log(spdlog::level::debug));
  write_record("to console");
  EXPECT_EQ(read_file(f.log_file), scratch::platform_lines("log_test.cpp:write_record    to file\n"));
}

TEST_F(LogTest, RecordsKeptBeforeTheDestinationIsKnownReachItFirstAndOnce) {
  scratch::ScratchDir dir;
  start_log_buffer();
  write_record("early one");
  write_record("early two");
  const LogTarget t = init_log(dir.path(), true);
  write_record("late");
  EXPECT_EQ(read_file(t.log_file), scratch::platform_lines("log_test.cpp:write_record    early one\n"
                                                           "log_test.cpp:write_record    early two\n"
                                                           "log_test.cpp:write_record    late\n"));

  // A later destination does not get them again.
  scratch::ScratchDir other;
  const LogTarget again = init_log(other.path(), true);
  write_record("next");
  EXPECT_EQ(read_file(again.log_file), scratch::platform_lines("log_test.cpp:write_record    next\n"));
}
