/*
 * Applies language-pack texts to Qt controls. SetListPropertyByName handles properties a pack
 * names directly: line-separated values become combo-box items or tree/table column captions, and
 * "Title" becomes a window title. ApplyLanguageTextLists walks the LanguageTextLists table, finds
 * each control by form and object name in the given windows, and fills it with LanguageText
 * strings. Combo-box edits block signals and then restore the previous blocking state, so
 * selection handlers do not fire while items change.
 */
#include "settings/gui/packapplier.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include "common/helpers.h"
#include "common/language.h"
#include "settings/languagepack.h"

namespace qln {

namespace {
// CRLF is normalised to LF before splitting, so "a\r\nb" gives ["a","b"]; an empty value gives one
// empty entry.
QStringList Lines(const std::string& value) {
  QString v = QString::fromStdString(value);
  v.replace("\r\n", "\n");
  return v.split('\n');
}

// The column count is raised to the caption count but never lowered. Controls other than tree or
// table widgets return false.
bool SetColumns(QObject* c, const QStringList& captions) {
  if (auto* tw = qobject_cast<QTreeWidget*>(c)) {
    if (tw->columnCount() < captions.size()) tw->setColumnCount(static_cast<int>(captions.size()));
    tw->setHeaderLabels(captions);
    return true;
  }
  if (auto* tb = qobject_cast<QTableWidget*>(c)) {
    if (tb->columnCount() < captions.size()) tb->setColumnCount(static_cast<int>(captions.size()));
    tb->setHorizontalHeaderLabels(captions);
    return true;
  }
  return false;
}

void SetItems(QComboBox* box, const QStringList& items, bool keep) {
  const int index = box->currentIndex();
  const bool blocked = box->blockSignals(true);
  // Entries beyond the list keep their texts; the list's entries are replaced in place.
  for (int i = 0; i < items.size(); ++i) {
    if (i < box->count()) box->setItemText(i, items[i]);
    else box->addItem(items[i]);
  }
  // The old index is restored only while the box still has that many entries; with keep false, the
  // index is whatever the text replacement left it.
  if (keep && index < box->count()) box->setCurrentIndex(index);
  box->blockSignals(blocked);
}

// When several windows with a matching form name hold the control, the last one found wins.
QObject* FindInWindows(const QList<QWidget*>& windows, const char* form, const char* control) {
  QObject* found = nullptr;
  for (QWidget* w : windows)
    if (w && SameFormName(w->objectName().toStdString(), form))
      if (QObject* c = w->findChild<QObject*>(control)) found = c;
  return found;
}
}  // namespace

// The property name is compared after AsciiLowerCase, so "Items" and "items" both match.
bool SetListPropertyByName(QObject* c, const std::string& property, const std::string& value) {
  const std::string prop = AsciiLowerCase(property);
  if (prop == "items" || prop == "items.text" || prop == "lines.text" || prop == "lines") {
    if (auto* box = qobject_cast<QComboBox*>(c)) {
      const QStringList items = Lines(value);
      const int index = box->currentIndex();
      const bool blocked = box->blockSignals(true);
      box->clear();
      box->addItems(items);
      // The previous index survives only when the new list still reaches it, else -1 (no
      // selection); index 4 with three new items gives -1.
      box->setCurrentIndex(index < box->count() ? index : -1);
      box->blockSignals(blocked);
      return true;
    }
    return false;
  }
  if (prop == "columns") return SetColumns(c, Lines(value));
  if (prop == "title") {
    // Only top-level windows take a title; a child widget falls through to false.
    if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow()) {
      w->setWindowTitle(QString::fromStdString(value));
      return true;
    }
  }
  return false;
}

int ApplyLanguageTextLists(const QList<QWidget*>& windows) {
  int n = 0;
  for (const TLanguageTextList& l : LanguageTextLists()) {
    QObject* c = FindInWindows(windows, l.form, l.control);
    if (!c) continue;
    QStringList texts;
    for (int t : l.texts) texts << QString::fromStdString(LanguageText(t));
    if (l.columns) {
      // Counted only when SetColumns accepted the control type.
      n += SetColumns(c, texts) ? 1 : 0;
    } else if (auto* box = qobject_cast<QComboBox*>(c)) {
      SetItems(box, texts, l.keepIndex);
      ++n;
    } else if (auto* tw = qobject_cast<QTreeWidget*>(c)) {
      // The column list: a row's caption by its column number 10000 + i when
      // the row carries one, else by its position.
      for (int i = 0; i < tw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tw->topLevelItem(i);
        bool ok = false;
        int id = item->data(0, Qt::UserRole).toInt(&ok);
        // A row with UserRole 10003 takes text 3; a row without a number, or below 10000, takes
        // the text at its position i.
        int k = ok && id >= 10000 ? id - 10000 : i;
        if (k >= 0 && k < texts.size()) item->setText(0, texts[k]);
      }
      // The tree counts once, however many rows found a text.
      ++n;
    }
  }
  return n;
}

QList<QWidget*> PackWindows() { return QApplication::topLevelWidgets(); }

}  // namespace qln
