// quillon: the desktop program.
#include "shell/gui/application.h"
#include "shell/gui/frameform.h"
#include "workspace/gui/form1.h"

int main(int argc, char** argv) {
  qln::TQuillonApplication app(argc, argv);
  qln::TFrameForm frame;
  frame.WorkspaceFactory = [](qln::TFrameForm& f) -> qln::TWorkspaceForm* {
    return new qln::TForm1(f);
  };
  frame.show();
  return qln::TQuillonApplication::exec();
}
