/*
 * Tests the action helpers against a fake UI host and a fake action target. TFakeHost counts
 * message pumps and records message boxes and sounds instead of showing them. TFakeTarget records
 * progress, idle status and abort resets. The fixture points the app path at a temporary folder,
 * installs the host and registers the two language texts the helpers print. TearDown resets every
 * global it or the tests touched, because these settings live on across tests in the same process.
 */
#include <gtest/gtest.h>

#include "common/action.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/uihost.h"
#include "testutil.h"

using namespace qln;

namespace {

// Terminating becomes true once pumps reaches terminateAfter, so a test can bound a wait loop by
// the number of ProcessMessages calls. MessageBox always answers mrOK, so no dialog ever blocks.
struct TFakeHost : TUIHost {
  int pumps = 0;
  int terminateAfter = -1;  // Terminating() turns true after that many pumps
  std::vector<std::string> boxes;
  std::vector<TMsgKind> kinds;
  std::vector<std::string> sounds;
  void ProcessMessages() override { ++pumps; }
  bool Terminating() override { return terminateAfter >= 0 && pumps >= terminateAfter; }
  int MessageBox(const std::string& text, const std::string&, TMsgKind kind,
                 TMsgButtons) override {
    boxes.push_back(text);
    kinds.push_back(kind);
    return mrOK;
  }
  void PlaySoundAsync(const std::string& path) override { sounds.push_back(path); }
};

// SetIdleStatus also clears the global running flag through SetActionRunning(false).
// CheckAbortEndsTheActionAndLogs relies on that when it expects ActionRunning() to be false.
struct TFakeTarget : TActionTarget {
  bool abort = false;
  bool idle = false;
  int progress = -1;
  int resets = 0;
  bool AbortRequested() const override { return abort; }
  // Clearing abort here is what makes a second CheckAbort return false; resets counts how often
  // the request was consumed.
  void ResetAbortRequest() override {
    abort = false;
    ++resets;
  }
  void SetProgress(int percent) override { progress = percent; }
  void SetIdleStatus() override {
    idle = true;
    SetActionRunning(false);
  }
};

class ActionTest : public ::testing::Test {
 protected:
  // The app path is set before anything can log, so any log file lands in the temporary folder.
  // Texts 105 and 139 are the ones the tests expect BusyNow and CheckAbort to show.
  void SetUp() override {
    SetAppPath(dir.Path());
    SetUIHost(&host);
    ClearLog();
    SetLanguageText(105, "An action is running.");
    SetLanguageText(139, "Action aborted by user.");
  }
  void TearDown() override {
    SetUIHost(nullptr);
    SetActionRunning(false);
    SetActionSound(false, "");
    ClearLog();
    ClearLanguageTexts();
    SetAppPath("");
  }
  qln::test::TTempDir dir;
  TFakeHost host;
};

}  // namespace

// When idle, BusyNow returns false and shows nothing. While an action runs, it returns true and
// shows exactly one warning box with text 105.
TEST_F(ActionTest, BusyNowWarnsOnlyWhileAnActionRuns) {
  EXPECT_FALSE(BusyNow());
  EXPECT_TRUE(host.boxes.empty());
  SetActionRunning(true);
  EXPECT_TRUE(BusyNow());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "An action is running.");
  EXPECT_EQ(host.kinds[0], mkWarning);
}

// A normal check still pumps once and logs nothing. An abort sets progress to 0, sets the target
// idle, resets the request once and ends the running action. It also adds one warning entry with
// text 139.
TEST_F(ActionTest, CheckAbortEndsTheActionAndLogs) {
  TFakeTarget target;
  SetActionRunning(true);
  EXPECT_FALSE(CheckAbort(target));
  EXPECT_EQ(host.pumps, 1);  // pending messages run even when nothing is asked
  EXPECT_TRUE(LogEntries().empty());
  ShowProgress(target, 40);
  EXPECT_EQ(target.progress, 40);

  target.abort = true;
  EXPECT_TRUE(CheckAbort(target));
  EXPECT_EQ(target.progress, 0);
  EXPECT_TRUE(target.idle);
  EXPECT_EQ(target.resets, 1);
  EXPECT_FALSE(ActionRunning());
  ASSERT_EQ(LogEntries().size(), 1u);
  EXPECT_EQ(LogEntries().front().message, "Action aborted by user.");
  EXPECT_EQ(LogEntries().front().level, LogWarning);
  EXPECT_FALSE(CheckAbort(target));  // the request is used up
}

// The first wait must last at least 30 ms by TickCount and pump at least once. The second wait
// asks for an hour, so it can only return if WaitMs checks Terminating after each pump. It must
// return after exactly three pumps.
TEST_F(ActionTest, WaitMsPumpsUntilTimeOrTermination) {
  const uint32_t start = TickCount();
  WaitMs(30);
  EXPECT_GE(TickCount() - start, 30u);
  EXPECT_GE(host.pumps, 1);

  host.pumps = 0;
  host.terminateAfter = 3;
  WaitMs(3600 * 1000);  // returns because the program terminates
  EXPECT_EQ(host.pumps, 3);
}

// Nothing plays while the option is off, or while it is on with an empty path. Only the third
// call, with a path set, reaches the host.
TEST_F(ActionTest, PlayActionSoundFollowsTheOption) {
  PlayActionSound();
  SetActionSound(true, "");
  PlayActionSound();
  EXPECT_TRUE(host.sounds.empty());
  SetActionSound(true, "/usr/share/sounds/done.wav");
  PlayActionSound();
  EXPECT_EQ(host.sounds, std::vector<std::string>{"/usr/share/sounds/done.wav"});
}

// A percentage of zero or less gives "0:00". With the start ten seconds back, 50% means 20 s in
// total and 10 s left, shown as 0:20. 25% means 40 s in total and 30 s left, shown as 0:40. 100%
// leaves 0 s, shown as 0:10.
TEST_F(ActionTest, RemainingTimeRoundsToTenSecondsPlusTen) {
  EXPECT_EQ(RemainingTime(0), "0:00");
  EXPECT_EQ(RemainingTime(-5), "0:00");
  SetActionStartTick(TickCount() - 10000);  // ten seconds ago
  EXPECT_EQ(RemainingTime(50), "0:20");     // 10 s left -> 10 s + 10 s
  EXPECT_EQ(RemainingTime(25), "0:40");     // 30 s left
  EXPECT_EQ(RemainingTime(100), "0:10");
  EXPECT_FALSE(RemainingTime(1e-300).empty());  // no overflow on a tiny percentage
}
