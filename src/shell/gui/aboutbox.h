// The about box: title, version, rights notice, home page and e-mail address.
#pragma once

#include <QDialog>

class QTabWidget;

namespace qln {

class TForm13 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm13(QWidget* parent = nullptr);
  // Shows the box modally on its "About" page.
  void ShowAbout();

 private:
  QTabWidget* pages_ = nullptr;
};

}  // namespace qln
