// Support for long actions: the process-wide busy flag, the start tick, the
// abort test between items, progress and the finishing sound.
#pragma once

#include <cstdint>
#include <string>

namespace qln {

// What an action needs of the workspace it runs in. The workspace implements it.
class TActionTarget {
 public:
  virtual ~TActionTarget() = default;
  // True when the "Abort current Action" command has been chosen (its tag is 1).
  virtual bool AbortRequested() const = 0;
  // Resets the abort request (tag 0) and hides the abort command.
  virtual void ResetAbortRequest() = 0;
  // Sets the progress bar of the action bar to a percentage (0 when the action ends).
  virtual void SetProgress(int percent) = 0;
  // Sets the status display to idle (which clears ActionRunning).
  virtual void SetIdleStatus() = 0;
};

// True while a workspace action runs; set and cleared by the workspace's status display.
bool ActionRunning();
void SetActionRunning(bool running);

// Milliseconds of a monotonic clock (the system's tick count), 32-bit like the original.
uint32_t TickCount();
// The tick at which the running action started.
uint32_t ActionStartTick();
void SetActionStartTick(uint32_t tick);

// When an action runs: shows language text 105 in a warning box and returns true.
bool BusyNow();
// Called between two items: lets pending messages run and ends the action when
// the user asked for an abort (see TActionTarget). True when the action must stop.
bool CheckAbort(TActionTarget& target);
// Sets the target's progress to a percentage.
void ShowProgress(TActionTarget& target, int percent);
// Lets pending messages run until `ms` milliseconds have passed or the program terminates.
void WaitMs(uint32_t ms);
// Plays the finishing sound when the option is on (see SetActionSound).
void PlayActionSound();
// The option behind PlayActionSound: on/off and the sound file.
void SetActionSound(bool enabled, const std::string& soundFile);
// Estimated time left of the running action, in MilliSecondsToString form.
std::string RemainingTime(double percentDone);

}  // namespace qln
