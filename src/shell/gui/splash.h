// The splash window shown while the program starts, and the program's
// single-instance marker.
#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace qln {

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  // Start-up stages 1..3: shows that stage's "Complete" mark and picture and,
  // for stages 1 and 2, the next status line ("L o a d i n g . . .",
  // "S t a r t i n g . . ."); paints at once.
  void Stage(int stage);
  QString StatusText() const;
  bool StageShown(int stage) const;

 private:
  QLabel* status_ = nullptr;
  QLabel* marks_[3] = {};
  QLabel* pictures_[3] = {};
};

// The program's picture (an eighth note on a rounded square), white around it.
QPixmap ProgramPicture(int size);

// The marker that a copy of the program runs: a lock file named "WYCQLN03" in
// the user's runtime folder, held shared for the whole run. Another running
// copy does not stop this one (as with the named mutex it stands for); the
// result only tells whether one was found.
bool AcquireInstanceMarker(bool& otherInstanceRunning);
void ReleaseInstanceMarker();

// Whether the splash is shown: the setting ".form3.FlatCheckBox22.checked".
bool ShowSplashAtStart();

}  // namespace qln
