// quillon: the desktop program.
#include <memory>

#include "shell/gui/application.h"
#include "shell/gui/frameform.h"
#include "shell/gui/splash.h"
#include "workspace/gui/form1.h"

int main(int argc, char** argv) {
  qln::TQuillonApplication app(argc, argv);
  // Another running copy does not stop this one.
  bool otherCopy = false;
  qln::AcquireInstanceMarker(otherCopy);
  std::unique_ptr<qln::TSplashForm> splash;
  if (qln::ShowSplashAtStart()) {
    splash = std::make_unique<qln::TSplashForm>();
    splash->show();
    splash->repaint();
    qln::TQuillonApplication::processEvents();
  }
  qln::TFrameForm frame;
  frame.WorkspaceFactory = [](qln::TFrameForm& f) -> qln::TWorkspaceForm* {
    return new qln::TForm1(f);
  };
  if (splash) splash->Stage(1);
  if (splash) splash->Stage(2);
  frame.show();  // the first showing loads the settings, the language pack and the skin
  if (splash) {
    splash->Stage(3);
    splash.reset();
  }
  const int result = qln::TQuillonApplication::exec();
  qln::ReleaseInstanceMarker();
  return result;
}
