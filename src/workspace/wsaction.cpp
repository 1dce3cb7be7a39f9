#include "workspace/wsaction.h"

#include <atomic>
#include <chrono>

#include "common/language.h"
#include "common/log.h"
#include "common/uihost.h"
#include "workspace/wshelpers.h"

namespace qln::ws {

namespace {
bool gRunning = false;
uint32_t gStartTick = 0;
}  // namespace

bool ActionRunning() { return gRunning; }
void SetActionRunning(bool running) { gRunning = running; }

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
uint32_t ActionStartTick() { return gStartTick; }
void SetActionStartTick(uint32_t tick) { gStartTick = tick; }

bool BusyNow() {
  if (!gRunning) return false;
  UIHost().MessageBox(LanguageText(105), "", mkWarning, mbOK);
  return true;
}

void ProcessMessages() { UIHost().ProcessMessages(); }

bool CheckAbort(TActionTarget& target) {
  ProcessMessages();
  if (!target.AbortRequested()) return false;
  target.SetProgress(0);
  target.SetIdleStatus();
  target.ResetAbortRequest();
  AddLog(LanguageText(139), LogWarning);
  return true;
}

void ShowProgress(TActionTarget& target, int percent) { target.SetProgress(percent); }

void PlayActionSound() {}

std::string RemainingTime(double p) {
  if (!(p > 0)) return "0:00";
  const uint32_t elapsed = TickCount() - gStartTick;
  const int64_t left = static_cast<int64_t>(elapsed / p * (100 - p));
  return MilliSecondsToString((left / 10000) * 10000 + 10000);
}

}  // namespace qln::ws
