/*
 * Holds process-wide action state in file-level globals: the busy flag, the start tick and the
 * finishing-sound option. It also offers the helpers a long action calls in turn: BusyNow before
 * starting, then CheckAbort and ShowProgress between items. WaitMs serves pauses, RemainingTime
 * the estimate, and PlayActionSound the end. Screen work goes through UIHost, and the workspace
 * supplies TActionTarget. RemainingTime relies on SetActionStartTick having been called when the
 * action began.
 */
#include "common/action.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/uihost.h"

namespace qln {

namespace {
bool g_actionRunning = false;
uint32_t g_actionStartTick = 0;
bool g_soundEnabled = false;
std::string g_soundFile;
}  // namespace

bool ActionRunning() { return g_actionRunning; }
void SetActionRunning(bool running) { g_actionRunning = running; }

// Truncation to 32 bits wraps about every 49.7 days. The unsigned subtractions in WaitMs and
// RemainingTime still give the right elapsed time across one wrap.
uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t ActionStartTick() { return g_actionStartTick; }
void SetActionStartTick(uint32_t tick) { g_actionStartTick = tick; }

bool BusyNow() {
  if (!g_actionRunning) return false;
  UIHost().MessageBox(LanguageText(105), "Warning", mkWarning, mbOK);
  return true;
}

// Messages are processed first so a pending abort click is seen. Progress, status and the abort
// flag are then reset, and a warning is logged.
bool CheckAbort(TActionTarget& target) {
  UIHost().ProcessMessages();
  if (!target.AbortRequested()) return false;
  target.SetProgress(0);
  target.SetIdleStatus();
  target.ResetAbortRequest();
  AddLog(LanguageText(139), LogWarning);
  return true;
}

void ShowProgress(TActionTarget& target, int percent) { target.SetProgress(percent); }

void WaitMs(uint32_t ms) {
  const uint32_t start = TickCount();
  while (!UIHost().Terminating()) {
    UIHost().ProcessMessages();
    const uint32_t elapsed = TickCount() - start;
    // The test follows a round of message processing, so even ms of 0 processes messages once.
    if (elapsed >= ms) break;
    // Sleep a little between rounds instead of spinning a core.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(ms - elapsed, 5)));
  }
}

void SetActionSound(bool enabled, const std::string& soundFile) {
  g_soundEnabled = enabled;
  g_soundFile = soundFile;
}

void PlayActionSound() {
  if (g_soundEnabled && !g_soundFile.empty()) UIHost().PlaySoundAsync(g_soundFile);
}

std::string RemainingTime(double percentDone) {
  // The negated test catches zero, negative and NaN percentages alike.
  if (!(percentDone > 0)) return "0:00";
  const uint32_t elapsed = TickCount() - g_actionStartTick;
  // For example, 30000 ms elapsed at 25% gives 30000 / 25 * 75 = 90000 ms left.
  double left = std::trunc(elapsed / percentDone * (100 - percentDone));
  // A tiny percentage gives an estimate beyond any duration the text can show.
  left = std::clamp(left, -2147480000.0, 2147470000.0);
  const int64_t l = static_cast<int64_t>(left);
  // Rounds down to whole 10-second steps and adds one step. For example, 93000 gives 9 * 10000 +
  // 10000 = 100000, so the estimate never shows 0.
  return MilliSecondsToString(static_cast<int32_t>((l / 10000) * 10000 + 10000));
}

}  // namespace qln
