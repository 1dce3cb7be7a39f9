// The user-interface host of the desktop program: message boxes, the message
// pump of long actions, sounds, and the log panel following the log.
#pragma once

#include <functional>
#include <string>

#include "common/uihost.h"

namespace qln {

class TFrameForm;

class TQtUIHost : public TUIHost {
 public:
  explicit TQtUIHost(TFrameForm* frame) : frame_(frame) {}

  void ProcessMessages() override;
  bool Terminating() override { return terminating_; }
  int MessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                 TMsgButtons buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  void PlaySoundAsync(const std::string& path) override;
  std::string ActiveWindowCaption() override;
  void LogAdded(const TLogEntry& entry) override;
  void LogCleared() override;

  void SetTerminating(bool on) { terminating_ = on; }

  // Tests answer message boxes through this instead of a modal window; it gets
  // the text, caption, kind and buttons and returns the answer.
  std::function<int(const std::string&, const std::string&, TMsgKind, TMsgButtons)> MessageHook;

 private:
  TFrameForm* frame_;
  bool terminating_ = false;
};

}  // namespace qln
