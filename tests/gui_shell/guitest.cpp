/*
 * Sets up the desktop tests. TestApp creates one application object per process, after pointing
 * HOME and the XDG data and config folders into a temporary folder that lives as long as the
 * process. TProgramHome copies the shipped language packs into a fresh folder and makes it the
 * program path. TTestFrame shows a real frame whose message boxes are recorded and answered.
 */
#include "guitest.h"

#include <cstdlib>
#include <filesystem>

#include "common/log.h"
#include "common/paths.h"
#include "shell/gui/application.h"
#include "shell/gui/qtuihost.h"
#include "workspace/gui/form1.h"

namespace qln::test {

namespace fs = std::filesystem;

namespace {
std::string& XdgHome() {
  // Set by TestApp, so TrashFiles means something only after TestApp has run.
  static std::string path;
  return path;
}
}  // namespace

QApplication& TestApp() {
  static QApplication* app = [] {
    // Home, data and trash folders of the test process; set before any library reads them.
    static TTempDir home;
    XdgHome() = home.Path();
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() + "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() + "config").c_str(), 1);
    // The 0 keeps a platform the caller already chose; the other variables are always overwritten.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fs::create_directories(home.Path() + "share");
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static int argc = 1;
    static char name[] = "test_gui_shell";
    static char* argv[] = {name, nullptr};
    return new TQuillonApplication(argc, argv);
  }();
  return *app;
}

std::string TrashFiles() { return XdgHome() + "share/Trash/files/"; }

TProgramHome::TProgramHome() {
  TestApp();
  fs::copy(std::string(QUILLON_PROGRAM_DIR) + "/languages", dir_.Path() + "languages",
           fs::copy_options::recursive);
  SetAppPath(dir_.Path());
  ClearLog();
}

TProgramHome::~TProgramHome() { SetAppPath(""); }

TTestFrame::TTestFrame() {
  TestApp();
  frame = std::make_unique<TFrameForm>();
  frame->WorkspaceFactory = [](TFrameForm& f) -> TWorkspaceForm* { return new TForm1(f); };
  frame->Host().MessageHook = [this](const std::string& text, const std::string&, TMsgKind,
                                     TMsgButtons) {
    messages.push_back(text);
    return answer;
  };
  frame->show();
  QApplication::processEvents();
}

void TTestFrame::Close() {
  if (frame) frame->close();
  QApplication::processEvents();
  // Flushes deferred deletions so the closed windows are destroyed before the caller goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closing first lets the frame go through the same close steps as for the user before it is
// destroyed.
TTestFrame::~TTestFrame() {
  Close();
  frame.reset();
  QApplication::processEvents();
}

void CopyMusicFixtures(const std::string& folder) {
  fs::copy(DataPath("workspace/music"), folder, fs::copy_options::recursive);
}

}  // namespace qln::test
