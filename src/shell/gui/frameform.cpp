#include "shell/gui/frameform.h"

#include <QMdiArea>

namespace qln {

TFrameForm::TFrameForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FrameForm");
  setWindowTitle("Quillon");
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName("MdiArea");
  setCentralWidget(mdiArea_);
  resize(1024, 700);
}

}  // namespace qln
