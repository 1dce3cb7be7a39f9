// The frame window: hosts the media workspaces as MDI children.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace qln {

class TFrameForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrameForm(QWidget* parent = nullptr);

  QMdiArea* MdiArea() const { return mdiArea_; }

 private:
  QMdiArea* mdiArea_ = nullptr;
};

}  // namespace qln
