/*
 * Builds the start-up splash window and its pictures, and holds the per-user lock file that tells
 * whether another copy is running. The splash lays out the program picture, title, version line,
 * three hidden stage rows and a status line. Stage then reveals the rows one by one as start-up
 * goes on. The lock file's descriptor lives in gMarkerFd from AcquireInstanceMarker until
 * ReleaseInstanceMarker closes it.
 */
#include "shell/gui/splash.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QBitmap>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdlib>

#include "common/system.h"
#include "common/version.h"
#include "settings/keys.h"

namespace qln {

namespace {
// Descriptor of the lock file, or -1 while no marker is held. The lock lasts as long as this
// descriptor stays open.
int gMarkerFd = -1;

// Returns the text after the last space of the version string, so "A B C" gives "C". It is empty
// when there is no space.
std::string ReleaseComment() {
  const std::string v = QLNVersion();
  const size_t sp = v.rfind(' ');
  return sp == std::string::npos ? std::string() : v.substr(sp + 1);
}

QPixmap StagePicture(int stage) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colours[3] = {QColor(47, 111, 237), QColor(47, 74, 122), QColor(40, 140, 80)};
  // Stages 1, 2 and 3 pick the first, second and third colour.
  p.setBrush(colours[(stage - 1) % 3]);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(QPen(Qt::white, 2));
  p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
  return pm;
}
}  // namespace

QPixmap ProgramPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Every coordinate is a fraction of size, so the picture scales. At 96 pixels the rounded square
  // spans from about 3.8 to 92.2.
  const qreal s = size;
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, QColor(47, 111, 237));
  g.setColorAt(1, QColor(47, 74, 122));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
  // Near-white rather than pure white, so the note stays visible after the white mask is applied
  // below.
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QRectF(s * 0.28, s * 0.58, s * 0.24, s * 0.19));
  p.drawRect(QRectF(s * 0.47, s * 0.22, s * 0.06, s * 0.46));
  QPainterPath flag;
  flag.moveTo(s * 0.53, s * 0.22);
  flag.cubicTo(s * 0.62, s * 0.3, s * 0.74, s * 0.33, s * 0.7, s * 0.5);
  flag.cubicTo(s * 0.68, s * 0.4, s * 0.62, s * 0.36, s * 0.53, s * 0.34);
  p.drawPath(flag);
  p.end();
  // White is the transparent colour of the picture.
  pm.setMask(pm.createMaskFromColor(Qt::white));
  return pm;
}

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashForm");
  // The splash takes neither the interface font nor skin colours.
  setProperty("qlnNoSkin", true);
  // 175/255 gives a window about 69 percent opaque.
  setWindowOpacity(175.0 / 255.0);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, QColor(31, 41, 51));
  setPalette(pal);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(18, 18, 18, 14);
  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  image->setPixmap(ProgramPicture(96));
  grid->addWidget(image, 0, 0, 4, 1, Qt::AlignTop);
  auto* title = new QLabel(QApplication::applicationName().isEmpty()
                               ? QString("Quillon")
                               : QApplication::applicationName(),
                           this);
  title->setObjectName("Label1");
  QFont tf = title->font();
  tf.setPointSize(tf.pointSize() + 12);
  tf.setBold(true);
  title->setFont(tf);
  grid->addWidget(title, 0, 1, 1, 2);
  auto* version = new QLabel(
      QString::fromStdString("Version " + FileVersion() + " " + ReleaseComment()), this);
  version->setObjectName("Label2");
  grid->addWidget(version, 1, 1, 1, 2);
  // Three stage rows, each a picture and a "Complete" mark. All are hidden until Stage reveals
  // them.
  for (int i = 0; i < 3; ++i) {
    pictures_[i] = new QLabel(this);
    pictures_[i]->setObjectName(QString("Image%1").arg(i + 2));
    pictures_[i]->setPixmap(StagePicture(i + 1));
    pictures_[i]->setVisible(false);
    marks_[i] = new QLabel("Complete", this);
    marks_[i]->setObjectName(QString("Label%1").arg(i + 4));
    marks_[i]->setVisible(false);
    auto* row = new QHBoxLayout;
    row->addWidget(pictures_[i]);
    row->addWidget(marks_[i]);
    row->addStretch();
    // i / 3 is 0 for every i here, so all three rows share grid row 2, in columns 1, 2 and 3.
    grid->addLayout(row, 2 + i / 3, 1 + i, 1, 1);
  }
  // Grid row 4 spans all four columns; Stage changes its text.
  status_ = new QLabel("I n i t i a l i z i n g . . .", this);
  status_->setObjectName("Label3");
  grid->addWidget(status_, 4, 0, 1, 4);
  setFixedSize(420, 190);
  // Centring runs after the fixed size is set, so rect() already has its final size.
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

TSplashForm::~TSplashForm() = default;

void TSplashForm::Stage(int stage) {
  if (stage < 1 || stage > 3) return;
  marks_[stage - 1]->setVisible(true);
  pictures_[stage - 1]->setVisible(true);
  // Stage 3 leaves the status line as it was.
  if (stage == 1) status_->setText("L o a d i n g . . .");
  if (stage == 2) status_->setText("S t a r t i n g . . .");
  // repaint rather than update paints at once, since start-up may not return to the event loop
  // before the next stage.
  repaint();
}

QString TSplashForm::StatusText() const { return status_->text(); }

bool TSplashForm::StageShown(int stage) const {
  // isHidden rather than isVisible, so the answer holds even while the splash itself is not shown.
  return stage >= 1 && stage <= 3 && !marks_[stage - 1]->isHidden();
}

bool AcquireInstanceMarker(bool& otherInstanceRunning) {
  otherInstanceRunning = false;
  // A second call keeps the descriptor already held and reports no other copy.
  if (gMarkerFd >= 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Uses XDG_RUNTIME_DIR when it is set and non-empty, else the temporary folder. The login name
  // in the file name keeps users apart.
  std::string folder = runtime && *runtime ? std::string(runtime) + "/" : TempPath();
  const std::string path = folder + "WYCQLN03-" + LoginName() + ".lock";
  // Never follow a link someone else may have put there.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Only a failed open returns false.
  if (fd < 0) return false;
  // The exclusive try fails when another process holds any lock on the file. The following shared
  // request turns a won exclusive lock into a shared one. Later copies then fail their own
  // exclusive try, while this run keeps holding the file.
  otherInstanceRunning = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::flock(fd, LOCK_SH | LOCK_NB);
  gMarkerFd = fd;
  return true;
}

void ReleaseInstanceMarker() {
  if (gMarkerFd < 0) return;
  ::close(gMarkerFd);
  // Closing the descriptor drops its lock. Resetting gMarkerFd lets a later acquire open the file
  // again.
  gMarkerFd = -1;
}

bool ShowSplashAtStart() { return ReadShowSplashSetting(); }

}  // namespace qln
