// The one interface through which core code reaches the user: the desktop
// program implements it with Qt, the command line with the terminal, tests
// with a fake. Core code never shows a window itself.
#pragma once

#include <string>

namespace qln {

struct TLogEntry;

// Buttons of a message box, and the answers (the values of the usual modal results).
enum TMsgButtons { mbOK = 0, mbOKCancel = 1, mbYesNo = 4, mbYesNoCancel = 3 };
enum TMsgKind { mkInformation, mkWarning, mkError, mkQuestion };
enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TUIHost {
 public:
  virtual ~TUIHost() = default;

  // Lets pending window messages run (repaint, an abort click, timers).
  virtual void ProcessMessages() {}
  // True while the program is shutting down; long waits end early.
  virtual bool Terminating() { return false; }
  // Shows a message or question box and returns the answer (a TModalResult).
  virtual int MessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                         TMsgButtons buttons);
  // Asks for one line of text; false when the user cancels.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value);
  // Asks for the name of a file to save ("Text files|*.txt|All|*.*" style filter);
  // empty when the user cancels.
  virtual std::string SaveFileDialog(const std::string& /*filter*/) { return {}; }
  // Plays a sound file without waiting for it.
  virtual void PlaySoundAsync(const std::string& /*path*/) {}
  // Caption of the active workspace window, empty when there is none.
  virtual std::string ActiveWindowCaption() { return {}; }
  // A log entry was added at the top of the log (the log panel follows it).
  virtual void LogAdded(const TLogEntry& /*entry*/) {}
  // The log was cleared.
  virtual void LogCleared() {}
};

// The host in use; a silent default (answers OK / No, does nothing) until one is set.
TUIHost& UIHost();
// Sets the host (nullptr restores the silent default). The caller keeps ownership.
void SetUIHost(TUIHost* host);

}  // namespace qln
