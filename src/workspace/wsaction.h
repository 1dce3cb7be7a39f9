// Action support as the workspace calls it: the shared helpers of
// common/action.h (busy flag, start tick, abort test, progress, sound) and the
// UI host's message pump.
#pragma once

#include <cstdint>
#include <string>

#include "common/action.h"

namespace qln::ws {

bool ActionRunning();
void SetActionRunning(bool running);
uint32_t TickCount();
uint32_t ActionStartTick();
void SetActionStartTick(uint32_t tick);
// When an action runs: warns with language text 105 and returns true.
bool BusyNow();
// Lets pending messages run; on an abort request resets the target, logs
// language text 139 as a warning and returns true.
bool CheckAbort(TActionTarget& target);
void ShowProgress(TActionTarget& target, int percent);
void PlayActionSound();
std::string RemainingTime(double percentDone);
// Lets pending window messages run (the UI host's message pump).
void ProcessMessages();

}  // namespace qln::ws
