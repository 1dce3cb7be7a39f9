/*
 * Forwards each workspace action helper unchanged to the shared one in the qln namespace, and
 * ProcessMessages to the UI host's message pump. Workspace code can then call them under qln::ws.
 */
#include "workspace/wsaction.h"

#include "common/uihost.h"

namespace qln::ws {

bool ActionRunning() { return qln::ActionRunning(); }
void SetActionRunning(bool running) { qln::SetActionRunning(running); }
uint32_t TickCount() { return qln::TickCount(); }
uint32_t ActionStartTick() { return qln::ActionStartTick(); }
void SetActionStartTick(uint32_t tick) { qln::SetActionStartTick(tick); }
bool BusyNow() { return qln::BusyNow(); }
void ProcessMessages() { UIHost().ProcessMessages(); }
bool CheckAbort(TActionTarget& target) { return qln::CheckAbort(target); }
void ShowProgress(TActionTarget& target, int percent) { qln::ShowProgress(target, percent); }
void PlayActionSound() { qln::PlayActionSound(); }
std::string RemainingTime(double percentDone) { return qln::RemainingTime(percentDone); }

}  // namespace qln::ws
