// Set-up shared by the desktop tests: one application object for the process,
// a fresh program folder per test (with the shipped language packs), and a
// home and trash inside a temporary folder.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

#include "common/uihost.h"
#include "shell/gui/frameform.h"
#include "testutil.h"

namespace qln::test {

// The application object (created once, offscreen).
QApplication& TestApp();
// The freedesktop trash of the test process ($XDG_DATA_HOME/Trash/files/).
std::string TrashFiles();

// A program folder with the shipped data, used as apppath() while it lives.
class TProgramHome {
 public:
  TProgramHome();
  ~TProgramHome();
  const std::string& Path() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TTempDir dir_;
};

// A frame as the program makes it, with workspaces of the real kind; message
// boxes are answered by `answer` and recorded.
struct TTestFrame {
  TTestFrame();
  ~TTestFrame();
  std::unique_ptr<TFrameForm> frame;
  std::vector<std::string> messages;
  int answer = mrOK;
  // Closes the frame as the user would (workspaces save, settings are written).
  void Close();
};

// Copies the workspace fixture folder into `folder`.
void CopyMusicFixtures(const std::string& folder);

}  // namespace qln::test
