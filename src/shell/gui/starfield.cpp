/*
 * Draws a star field with a credits line scrolling right to left across it. Ten timers, one per
 * star depth, each move the stars of their own depth one pixel left, so the depths move at
 * different speeds. The depth-2 timer also moves the credits. Start and Stop run all the timers
 * together, and paintEvent draws the current positions.
 */
#include "shell/gui/starfield.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace qln {

// For example, title "T", rights "R1" and "R2", home "H", mail "M" and no more parts give "T  ::
// R1 - R2  ::  H  ::  M".
QString CreditsLine(const QString& title, const QString& rights1, const QString& rights2,
                    const QString& home, const QString& mail, const QStringList& more) {
  QStringList parts{title, rights1 + " - " + rights2, home, mail};
  parts += more;
  return parts.join("  ::  ");
}

TStarField::TStarField(QWidget* parent) : QWidget(parent), rng_(std::random_device{}()) {
  setObjectName("PaintBox1");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setMinimumSize(200, 120);
  for (int d = 1; d <= 10; ++d) {
    auto* t = new QTimer(this);
    t->setObjectName(QString("Timer%1").arg(d));
    // Depth d ticks every 15·d ms: depth 1 moves a pixel every 15 ms, depth 10 every 150 ms.
    t->setInterval(15 * d);
    connect(t, &QTimer::timeout, this, [this, d] { Tick(d); });
    timers_.push_back(t);
  }
  Scatter();
}

int TStarField::Random(int below) {
  // Returns a value from 0 to below-1, and 0 for an empty range.
  if (below <= 0) return 0;
  return std::uniform_int_distribution<int>(0, below - 1)(rng_);
}

void TStarField::Scatter() {
  stars_.clear();
  const int w = std::max(width(), 1), h = std::max(height(), 1);
  // Makes 100 stars with depths 1 to 10. Width and height are clamped to at least 1, so Random
  // always gets a range.
  for (int i = 0; i < 100; ++i) stars_.push_back({Random(w), Random(h), 1 + Random(10)});
}

void TStarField::resizeEvent(QResizeEvent*) {
  // Stars placed before the box had its size are spread over it again.
  bool outside = false;
  for (const TStar& s : stars_) outside |= s.y >= height();
  if (outside) Scatter();
}

void TStarField::SetCredits(const QString& line) {
  credits_ = line;
  // The text restarts just past the right edge.
  textX_ = width();
  update();
}

void TStarField::Start() {
  textX_ = width();
  for (QTimer* t : timers_) t->start();
}

void TStarField::Stop() {
  for (QTimer* t : timers_) t->stop();
}

bool TStarField::Running() const {
  for (QTimer* t : timers_)
    if (t->isActive()) return true;
  return false;
}

void TStarField::Tick(int depth) {
  const int w = std::max(width(), 1), h = std::max(height(), 1);
  for (TStar& s : stars_) {
    if (s.depth != depth) continue;
    --s.x;
    if (s.x < -5) {
      // A star more than five pixels past the left edge comes back at an x from w to 2w-1, off
      // screen on the right, with a new height and depth.
      s.x = w + Random(w);
      s.y = Random(h);
      s.depth = 1 + Random(10);
    }
  }
  if (depth == 2) {  // the 30 ms timer also scrolls the credits
    --textX_;
    QFont f("System", 14);
    const int textWidth = QFontMetrics(f).horizontalAdvance(credits_);
    // Wraps only once the whole text is past the left edge. The width is measured with the same
    // font that paintEvent uses.
    if (textX_ < -textWidth) textX_ = w;
  }
  update();
}

void TStarField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  for (const TStar& s : stars_) {
    const int g = StarGrey(s.depth);
    p.setPen(QColor(g, g, g));
    // a five-pixel cross
    p.drawPoint(s.x, s.y);
    p.drawPoint(s.x - 1, s.y);
    p.drawPoint(s.x + 1, s.y);
    p.drawPoint(s.x, s.y - 1);
    p.drawPoint(s.x, s.y + 1);
  }
  QFont f("System", 14);
  p.setFont(f);
  p.setPen(Qt::white);
  const QFontMetrics fm(f);
  // Places the baseline so that the text's ascent and descent sit centred in the height.
  const int y = (height() + fm.ascent() - fm.descent()) / 2;
  p.drawText(textX_, y, credits_);
}

}  // namespace qln
