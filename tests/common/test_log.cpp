/*
 * Tests the log. Each AddLog call keeps an entry in memory, newest first, notifies the UI host and
 * writes qln.log in the app path. A log file that cannot be written does not stop the caller.
 * TCaptionHost supplies the active window caption stored in each entry and counts the
 * notifications.
 */
#include <gtest/gtest.h>

#include "common/log.h"
#include "common/paths.h"
#include "common/uihost.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {
struct TCaptionHost : TUIHost {
  std::string caption;
  int added = 0;
  std::string ActiveWindowCaption() override { return caption; }
  void LogAdded(const TLogEntry&) override { ++added; }
};
}  // namespace

// The file lines follow the in-memory order, newest first. Each line reads "letter > time > window
// > message" and ends in CRLF.
TEST(Log, FileHoldsEveryEntryNewestFirst) {
  TTempDir dir;
  SetAppPath(dir.Path());
  TCaptionHost host;
  SetUIHost(&host);
  ClearLog();

  AddLog("first", LogInfo);
  host.caption = "Media Workspace 1";
  AddLog("second", LogError);
  AddLog("third", LogWarning);
  AddLog("odd", 7);

  ASSERT_EQ(LogEntries().size(), 4u);
  EXPECT_EQ(host.added, 4);
  std::string expected;
  // The letters follow LogEntries order: "odd" has level 7 and gets "?", then "third" gets W,
  // "second" gets E and "first" gets I.
  const char* letters[] = {"?", "W", "E", "I"};
  int i = 0;
  for (const TLogEntry& e : LogEntries())
    expected += std::string(letters[i++]) + " > " + e.time + " > " + e.window + " > " + e.message +
                "\r\n";
  EXPECT_EQ(ReadFileBytes(dir.File("qln.log")), expected);
  // The first entry was added while the caption was still empty, and it is stored as "Mainwindow".
  EXPECT_EQ(LogEntries().back().window, "Mainwindow");
  EXPECT_EQ(LogEntries().front().window, "Media Workspace 1");

  SetUIHost(nullptr);
  ClearLog();
  SetAppPath("");
}

// The folder does not exist, so the file write fails. The entry is still kept, no exception
// reaches the caller and the failure itself adds no second entry.
TEST(Log, UnwritableLogFileDoesNotStopTheCaller) {
  SetAppPath("/nonexistent-folder-for-quillon/");
  ClearLog();
  AddLog("kept in memory", LogError);
  ASSERT_EQ(LogEntries().size(), 1u);  // one entry: the failure is not logged again
  EXPECT_EQ(LogEntries().front().message, "kept in memory");
  ClearLog();
  SetAppPath("");
}
