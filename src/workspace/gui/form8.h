// The add-by-folder window: the folder to scan (with the recent folders and a
// folder tree) and the scan options. It lives for the whole run and keeps its
// options while the program runs.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "workspace/adding.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTreeView;

namespace qln {

class TForm8 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm8(QWidget* parent = nullptr);

  // The options as the controls stand.
  TAddFolderOptions Options() const;
  // The recent folders (newest first, at most 10).
  std::vector<std::string> History() const;
  void SetHistory(const std::vector<std::string>& folders);
  // The folder accepted by "OK" (expanded); valid after Accepted.
  const std::string& ChosenFolder() const { return chosen_; }
  // Opens the window modally on its "Folder" page; true on "OK".
  bool Execute();

  QComboBox* PathField() const { return comboBox1_; }
  QCheckBox* TypeBox(int i) const { return typeBoxes_[i]; }

 public slots:
  // "OK": takes the path field's folder or says that it does not exist.
  void OkClicked();

 private:
  void PathChanged(const QString& text);

  QTabWidget* pages_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QTreeView* shellTreeView1_ = nullptr;
  QFileSystemModel* folders_ = nullptr;
  std::vector<QCheckBox*> typeBoxes_;  // in the options' type order
  QCheckBox* checkBox2_ = nullptr;
  QCheckBox* checkBox23_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QCheckBox* checkBox24_ = nullptr;
  QSpinBox* spinEdit1_ = nullptr;
  QCheckBox* checkBox25_ = nullptr;
  QSpinBox* spinEdit2_ = nullptr;
  std::string chosen_;
};

}  // namespace qln
