// The action bar: a column of collapsible groups holding text lines, links, a
// progress bar and empty lines.
#pragma once

#include <QIcon>
#include <QScrollArea>
#include <QString>
#include <vector>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace qln {

class TExBar;

class TExBarGroup : public QWidget {
  Q_OBJECT

 public:
  TExBarGroup(TExBar* bar, const QString& title, const QIcon& icon, bool expanded);

  // Items; each returns its index in the group.
  // `wrap`: a long text goes on in a second line instead of being cut.
  int AddText(const QString& text, bool heading = false, bool wrap = false);
  // A disabled link is shown greyed and does nothing.
  int AddLink(const QString& caption, const QIcon& icon, int linkId, bool enabled = true);
  int AddProgress();
  int AddEmpty();
  void Clear();

  int ItemCount() const { return static_cast<int>(items_.size()); }
  QString ItemText(int i) const;
  // Writes a text line only when its text differs.
  void SetItemText(int i, const QString& text);
  void SetProgress(int value);
  int Progress() const;
  // Link ids of the group's links, in order (tests and the places refresh use them).
  std::vector<int> LinkIds() const;
  QString Title() const;
  bool Expanded() const;
  void SetExpanded(bool on);

 private:
  TExBar* bar_;
  QToolButton* header_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  struct TItem {
    QWidget* widget;
    int linkId;
  };
  std::vector<TItem> items_;
  QProgressBar* progress_ = nullptr;
};

class TExBar : public QScrollArea {
  Q_OBJECT

 public:
  explicit TExBar(QWidget* parent = nullptr);

  TExBarGroup* AddGroup(const QString& title, const QIcon& icon = {}, bool expanded = true);
  void RemoveGroup(TExBarGroup* group);
  void Clear();
  const std::vector<TExBarGroup*>& Groups() const { return groups_; }
  // Runs a link as a click would.
  void ClickLink(int linkId) { emit LinkClicked(linkId); }

 signals:
  void LinkClicked(int linkId);

 private:
  QWidget* content_;
  QVBoxLayout* layout_;
  std::vector<TExBarGroup*> groups_;
};

}  // namespace qln
