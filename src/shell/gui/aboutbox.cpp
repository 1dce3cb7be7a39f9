/*
 * Builds the modal about dialog with two tabs: an "About" page with the program title, picture,
 * version, rights lines and two clickable address labels, and a "Credits" page that holds a
 * star-field animation. The credits text is put together from the About page's labels each time
 * the Credits tab is selected. The animation stops when another tab is chosen or the dialog
 * finishes. Every widget gets an object name, and the credits lambda looks up two of the labels by
 * name with findChild.
 */
#include "shell/gui/aboutbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/log.h"
#include "common/system.h"
#include "common/version.h"
#include "shell/gui/splash.h"
#include "shell/gui/starfield.h"

namespace qln {

namespace {
const char* kHomepageText = "https://quillon.org/";
const char* kMailText = "quillon@quillon.org";

// Creates a label owned by parent and gives it an object name, so later code can find it by that
// name.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// A label that opens an address and underlines while the mouse is over it.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& text, std::string target, QWidget* parent)
      : QLabel(text, parent), target_(std::move(target)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // A press anywhere on the label opens target_, which can differ from the shown text; the mail
  // label, for example, adds "mailto:" in front of the address.
  void mousePressEvent(QMouseEvent*) override { OpenInBrowser(target_); }
  void enterEvent(QEnterEvent*) override { Underline(true); }
  void leaveEvent(QEvent*) override { Underline(false); }

 private:
  void Underline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
  }
  std::string target_;
};

// Takes the text after the last space of the version string, so "Name 2.1 beta" gives "beta". A
// string without a space gives an empty comment.
std::string ReleaseComment() {
  std::string v = QLNVersion();  // "Quillon <version> <comment>"
  size_t sp = v.rfind(' ');
  return sp == std::string::npos ? std::string() : v.substr(sp + 1);
}
}  // namespace

TForm13::TForm13(QWidget* parent) : QDialog(parent) {
  setObjectName("Form13");
  setWindowTitle("About");
  setModal(true);
  auto* v = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  auto* about = new QWidget;
  about->setObjectName("TabSheet1");
  auto* a = new QVBoxLayout(about);
  QLabel* title = MakeLabel(about, "Label1", QApplication::applicationName());
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  title->setFont(big);
  auto* head = new QHBoxLayout;
  auto* picture = new QLabel(about);
  picture->setObjectName("Image1");
  picture->setPixmap(ProgramPicture(64));
  head->addWidget(picture);
  head->addWidget(title, 1);
  a->addLayout(head);
  const QString versionText =
      QString::fromStdString(FileVersion() + " " + ReleaseComment());
  auto* vl = new QHBoxLayout;
  vl->addWidget(MakeLabel(about, "Label3", "Version"));
  vl->addWidget(MakeLabel(about, "Label6", versionText));
  vl->addStretch();
  a->addLayout(vl);
  std::string rights = QLNCopyright();
  // Splits the rights notice at its first " - ". "A - B" puts "A" on Label12 and "B" on Label7.
  // Without the separator, substr(0, npos) puts the whole notice on Label12 and Label7 stays
  // empty.
  size_t cut = rights.find(" - ");
  a->addWidget(MakeLabel(about, "Label12", QString::fromStdString(rights.substr(0, cut))));
  a->addWidget(MakeLabel(about, "Label7",
                         cut == std::string::npos ? QString()
                                                  : QString::fromStdString(rights.substr(cut + 3))));
  auto* home = new TLinkLabel(kHomepageText, kHomepageText, about);
  home->setObjectName("Label15");
  a->addWidget(home);
  auto* mail = new TLinkLabel(kMailText, std::string("mailto:") + kMailText, about);
  mail->setObjectName("Label16");
  a->addWidget(mail);
  a->addStretch();
  pages_->addTab(about, "About");
  auto* credits = new QWidget;
  credits->setObjectName("TabSheet2");
  auto* c = new QVBoxLayout(credits);
  QLabel* more = MakeLabel(credits, "Label2",
                           "Built with Qt, pugixml, GLib and the work of many free software authors.");
  // The design's credits list: its lines scroll through the star field.
  more->hide();
  auto* stars = new TStarField(credits);
  c->setContentsMargins(0, 0, 0, 0);
  c->addWidget(stars, 1);
  pages_->addTab(credits, "Credits");
  // Reads the labels' current texts each time it runs, so any text set on them after construction
  // is what the credits show.
  auto creditsLine = [=, this] {
    return CreditsLine(title->text(), findChild<QLabel*>("Label12")->text(),
                       findChild<QLabel*>("Label7")->text(), home->text(), mail->text(),
                       more->text().split('\n', Qt::SkipEmptyParts));
  };
  // The animation runs while "Credits" shows; leaving the page or closing stops it.
  connect(pages_, &QTabWidget::currentChanged, this, [=, this](int index) {
    if (pages_->widget(index) == credits) {
      stars->SetCredits(creditsLine());
      stars->Start();
    } else {
      stars->Stop();
    }
  });
  // finished fires on every way the dialog ends, so a box closed while Credits is showing still
  // stops the animation.
  connect(this, &QDialog::finished, stars, &TStarField::Stop);
  v->addWidget(pages_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  close->setObjectName("Button1");
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  v->addWidget(buttons);
  AddLog(QApplication::applicationName().toStdString() + " " + versionText.toStdString() +
             " initialized",
         LogInfo);
}

void TForm13::ShowAbout() {
  // Resets to the About page before each modal run, so the star field starts only when Credits is
  // picked again through the tab-change handler.
  pages_->setCurrentIndex(0);
  exec();
}

}  // namespace qln
