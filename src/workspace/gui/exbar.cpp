/*
 * Builds a fixed-width, scrolling column of collapsible groups. Each group is a checkable bold
 * header over a body whose vertical layout stacks text labels, link buttons, a progress bar and
 * spacer lines in the order they are added. Each group keeps a parallel list of widget and link
 * id, so the index an Add method returns addresses both the widget and, for links, its id. Link
 * clicks go through the owning bar, which re-emits them as one LinkClicked signal carrying the id,
 * so a caller connects once to the bar instead of to each button.
 */
#include "workspace/gui/exbar.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qln {

namespace {
// A clickable link line: icon and underlined-on-hover caption.
class TLink : public QToolButton {
 public:
  // The button expands horizontally so the whole line takes clicks, and the tooltip repeats the
  // caption because a long caption may be cut in the narrow bar.
  TLink(const QString& caption, const QIcon& icon, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(caption);
    // Link text uses the palette's link colour and turns to the mid colour when disabled, so a
    // disabled link reads as greyed.
    setStyleSheet("QToolButton { text-align: left; border: none; padding: 2px; color: palette(link); }"
                  "QToolButton:hover { text-decoration: underline; }"
                  "QToolButton:disabled { color: palette(mid); }");
  }
};
}  // namespace

TExBarGroup::TExBarGroup(TExBar* bar, const QString& title, const QIcon& icon, bool expanded)
    : QWidget(bar), bar_(bar) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 6, 8, 2);
  v->setSpacing(0);
  header_ = new QToolButton(this);
  header_->setObjectName("GroupHeader");
  header_->setText(title);
  header_->setIcon(icon);
  // The header's checked state is the group's expanded state; the arrow and the body's visibility
  // follow it through SetExpanded.
  header_->setCheckable(true);
  header_->setChecked(expanded);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  header_->setStyleSheet(
      "QToolButton { text-align: left; font-weight: bold; border: none; padding: 4px;"
      " color: palette(highlighted-text); background: palette(highlight);"
      " border-top-left-radius: 5px; border-top-right-radius: 5px; }");
  v->addWidget(header_);
  body_ = new QWidget(this);
  body_->setObjectName("GroupBody");
  // The body is filled with the Base role so the items stand apart from the highlighted header
  // above.
  body_->setAutoFillBackground(true);
  body_->setBackgroundRole(QPalette::Base);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(8, 4, 8, 6);
  bodyLayout_->setSpacing(1);
  v->addWidget(body_);
  body_->setVisible(expanded);
  // A click on the header toggles its check, and this handler then sets the arrow and the body's
  // visibility to match.
  connect(header_, &QToolButton::toggled, this, [this](bool on) { SetExpanded(on); });
}

int TExBarGroup::AddText(const QString& text, bool heading, bool wrap) {
  auto* l = new QLabel(text, body_);
  // Plain text keeps markup-like characters in file names from being read as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  l->setMinimumWidth(10);
  // With an Ignored horizontal policy and a 10 px minimum, a long label shrinks inside the fixed
  // width instead of widening the bar.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (heading) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  bodyLayout_->addWidget(l);
  // A link id of -1 marks an item that is not a link, so LinkIds skips it.
  items_.push_back({l, -1});
  return ItemCount() - 1;
}

int TExBarGroup::AddLink(const QString& caption, const QIcon& icon, int linkId, bool enabled) {
  auto* link = new TLink(caption, icon, body_);
  link->setEnabled(enabled);
  link->setObjectName(QString("Link%1").arg(linkId));
  // A real click and a call to TExBar::ClickLink both end in the same LinkClicked signal, carrying
  // the id given here.
  connect(link, &QToolButton::clicked, bar_, [this, linkId] { bar_->ClickLink(linkId); });
  bodyLayout_->addWidget(link);
  items_.push_back({link, linkId});
  return ItemCount() - 1;
}

int TExBarGroup::AddProgress() {
  // Only the most recently added bar is remembered in progress_, and SetProgress and Progress act
  // on that one; values are percent, from 0 to 100.
  progress_ = new QProgressBar(body_);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(10);
  bodyLayout_->addWidget(progress_);
  items_.push_back({progress_, -1});
  return ItemCount() - 1;
}

int TExBarGroup::AddEmpty() {
  auto* l = new QLabel(body_);
  l->setFixedHeight(6);
  bodyLayout_->addWidget(l);
  items_.push_back({l, -1});
  return ItemCount() - 1;
}

void TExBarGroup::Clear() {
  // Deleting the widgets removes them from the body; the header and body stay, so new items can be
  // added straight after.
  for (TItem& item : items_) delete item.widget;
  items_.clear();
  // The progress bar was one of the deleted items, so the pointer is cleared before SetProgress
  // could reach it.
  progress_ = nullptr;
}

QString TExBarGroup::ItemText(int i) const {
  if (i < 0 || i >= ItemCount()) return {};
  // Labels, including spacer lines, give their text and links give their caption; progress bars
  // and out-of-range indexes give an empty string.
  if (auto* l = qobject_cast<QLabel*>(items_[i].widget)) return l->text();
  if (auto* b = qobject_cast<QToolButton*>(items_[i].widget)) return b->text();
  return {};
}

void TExBarGroup::SetItemText(int i, const QString& text) {
  if (i < 0 || i >= ItemCount()) return;
  // Only labels are written; a link's caption is left unchanged. The tooltip gets the full text so
  // a line cut at the bar's width can still be read.
  if (auto* l = qobject_cast<QLabel*>(items_[i].widget); l && l->text() != text) {
    l->setText(text);
    l->setToolTip(text);
  }
}

void TExBarGroup::SetProgress(int value) {
  // An equal value is skipped, so the bar is not redrawn with an unchanged value.
  if (progress_ && progress_->value() != value) progress_->setValue(value);
}

int TExBarGroup::Progress() const { return progress_ ? progress_->value() : 0; }

std::vector<int> TExBarGroup::LinkIds() const {
  std::vector<int> ids;
  for (const TItem& item : items_)
    if (item.linkId >= 0) ids.push_back(item.linkId);
  return ids;
}

QString TExBarGroup::Title() const { return header_->text(); }
bool TExBarGroup::Expanded() const { return body_->isVisible() || header_->isChecked(); }

void TExBarGroup::SetExpanded(bool on) {
  header_->setChecked(on);
  header_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
  body_->setVisible(on);
}

TExBar::TExBar(QWidget* parent) : QScrollArea(parent) {
  setObjectName("ExBar1");
  setFixedWidth(280);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget(this);
  content_->setObjectName("ExBarContent");
  content_->setAutoFillBackground(true);
  content_->setBackgroundRole(QPalette::Window);
  layout_ = new QVBoxLayout(content_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(4);
  layout_->addStretch(1);
  setWidget(content_);
}

TExBarGroup* TExBar::AddGroup(const QString& title, const QIcon& icon, bool expanded) {
  auto* g = new TExBarGroup(this, title, icon, expanded);
  g->setParent(content_);
  // Inserting at count minus one puts the group before the trailing stretch, so groups stack from
  // the top in the order added and free space stays below them.
  layout_->insertWidget(layout_->count() - 1, g);
  groups_.push_back(g);
  return g;
}

void TExBar::RemoveGroup(TExBarGroup* group) {
  // The pointer leaves the list before the widget is deleted, so Groups never returns a deleted
  // group.
  std::erase(groups_, group);
  delete group;
}

void TExBar::Clear() {
  // Each group widget is deleted along with its items; the stretch stays, so AddGroup keeps
  // working afterwards.
  for (TExBarGroup* g : groups_) delete g;
  groups_.clear();
}

}  // namespace qln
