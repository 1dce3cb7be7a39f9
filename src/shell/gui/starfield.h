// The about box's credits: a black box with 100 stars drifting left at ten
// speeds (near stars bright and fast) and a line of credits scrolling through.
#pragma once

#include <QStringList>
#include <QWidget>
#include <random>
#include <vector>

class QTimer;

namespace qln {

class TStarField : public QWidget {
  Q_OBJECT

 public:
  explicit TStarField(QWidget* parent = nullptr);

  // The credits line: the parts joined as the box joins them.
  void SetCredits(const QString& line);
  QString Credits() const { return credits_; }

  // Starts or stops the ten timers (the page shown / left, the box closed).
  void Start();
  void Stop();
  bool Running() const;

  struct TStar {
    int x, y, depth;  // depth 1..10
  };
  const std::vector<TStar>& Stars() const { return stars_; }
  int TextOffset() const { return textX_; }
  // One tick of the timer of depth d (tests drive it without waiting).
  void Tick(int depth);
  // The grey a star of depth d is drawn in.
  static int StarGrey(int depth) { return 255 - 25 * depth; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void Scatter();
  int Random(int below);

  std::vector<TStar> stars_;
  std::vector<QTimer*> timers_;
  QString credits_;
  int textX_ = 0;
  std::mt19937 rng_;
};

// The about box's credits line: title, the two rights lines joined by " - ",
// the two addresses, then the further credits, all joined by "  ::  ".
QString CreditsLine(const QString& title, const QString& rights1, const QString& rights2,
                    const QString& home, const QString& mail, const QStringList& more);

}  // namespace qln
