// quillon: the desktop program.
#include <QApplication>

#include "shell/gui/frameform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillon");
  qln::TFrameForm frame;
  frame.show();
  return QApplication::exec();
}
