// The search window: finds the next row of the active workspace whose data hold
// the words typed, and highlights it. Not modal; it keeps its text, options and
// last hit (one for all workspaces) for the whole run.
#pragma once

#include <QDialog>
#include <functional>

#include "workspace/search.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qln {

class TWorkspace;

class TForm7 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm7(QWidget* parent = nullptr);

  // The workspace searched; the program's active workspace unless set (tests).
  std::function<TWorkspace*()> WorkspaceProvider;

  // "Search": from the first row. "Search again": from the row after the last hit.
  // Both return the row found or -1; with no workspace they do nothing.
  int Search();
  int SearchAgain();
  // The workspace's "Search again" command: opens the window while the search
  // text is empty, else searches again without showing it.
  void SearchAgainCommand();

  const TSearchState& State() const { return state_; }
  QLineEdit* Edit1() const { return edit1_; }
  QCheckBox* CheckBox2() const { return checkBox2_; }
  QRadioButton* RadioButton1() const { return radioButton1_; }
  QRadioButton* RadioButton2() const { return radioButton2_; }

 signals:
  // A row was found and highlighted: the workspace's window scrolls it into view.
  void RowFound(qln::TWorkspace* ws, int row);

 private:
  TWorkspace* Target() const;
  void TakeOptions();
  int Finish(TWorkspace* ws, int row);

  TSearchState state_;
  QLineEdit* edit1_ = nullptr;
  QCheckBox* checkBox2_ = nullptr;
  QRadioButton* radioButton1_ = nullptr;
  QRadioButton* radioButton2_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  QPushButton* button3_ = nullptr;
};

// The program's one search window (created at start-up; nullptr before).
TForm7* SearchWindow();
void SetSearchWindow(TForm7* form);

}  // namespace qln
