/*
 * Maps language-pack entries onto live Qt objects by object name and sets their text. Window
 * entries are "Form.Component" paths resolved against the given windows. Workspace entries are
 * bare component names looked up inside each workspace. SetPropertyByName picks the Qt setter from
 * the object's type. An entry with no matching object is logged as a warning, unless it names a
 * protected label.
 */
#include "shell/gui/langapply.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

#include "common/helpers.h"
#include "common/log.h"
#include "settings/languagepack.h"

namespace qln {

namespace {
// The window itself counts when its own name equals the component name. Otherwise the first
// descendant QObject of that name is taken, so actions and menus are found too.
QObject* OwnedComponent(QWidget* window, const QString& name) {
  if (window->objectName() == name) return window;
  return window->findChild<QObject*>(name);
}

// A tab page's caption lives in its tab widget.
bool SetTabCaption(QWidget* page, const QString& text) {
  // Walks up only to the nearest QTabWidget ancestor. If the page is not one of that widget's
  // tabs, false is returned without looking further up, and the caller falls back to the window
  // title.
  for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      int i = tabs->indexOf(page);
      if (i < 0) return false;
      tabs->setTabText(i, text);
      return true;
    }
  return false;
}
}  // namespace

QObject* FindComponentByPath(const std::string& path, const QList<QWidget*>& windows) {
  std::string form, component;
  if (!SplitComponentPath(path, form, component)) return nullptr;
  if (IsProtectedComponent(form, component)) return nullptr;
  QObject* found = nullptr;
  for (QWidget* w : windows) {
    if (!w || !SameFormName(w->objectName().toStdString(), form)) continue;
    // There is no break: when several windows match the form name, the last one in the list that
    // has the component wins.
    if (QObject* c = OwnedComponent(w, QString::fromStdString(component))) found = c;
  }
  return found;
}

bool SetPropertyByName(QObject* c, const std::string& property, const std::string& value) {
  // Property names are matched case-insensitively, so "Caption", "caption" and "CAPTION" are the
  // same key.
  const std::string prop = AsciiLowerCase(property);
  const QString text = QString::fromStdString(value);
  if (prop == "caption") {
    // Casts are tried from most to least specific. QMenu comes before the plain QWidget branch,
    // because a menu is also a widget and would otherwise get only a window title.
    if (auto* a = qobject_cast<QAction*>(c)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(c)) m->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(c)) l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(c)) g->setTitle(text);
    else if (auto* w = qobject_cast<QWidget*>(c)) {
      if (!SetTabCaption(w, text)) w->setWindowTitle(text);
    } else return false;
    return true;
  }
  if (prop == "hint") {
    // An action gets the text both as its tooltip and as its status-bar tip.
    if (auto* a = qobject_cast<QAction*>(c)) a->setToolTip(text), a->setStatusTip(text);
    else if (auto* w = qobject_cast<QWidget*>(c)) w->setToolTip(text);
    else return false;
    return true;
  }
  if (prop == "text") {
    // A non-editable combo box falls through to the label test and yields false.
    if (auto* e = qobject_cast<QLineEdit*>(c)) e->setText(text);
    else if (auto* cb = qobject_cast<QComboBox*>(c); cb && cb->isEditable()) cb->setEditText(text);
    else if (auto* l = qobject_cast<QLabel*>(c)) l->setText(text);
    else return false;
    return true;
  }
  return false;
}

void ApplyLanguagePack(const TLanguagePack& pack, const QList<QWidget*>& windows,
                       const QList<QWidget*>& workspaces) {
  for (const TPackProperty& p : pack.windowProperties) {
    if (QObject* c = FindComponentByPath(p.componentPath, windows))
      SetPropertyByName(c, p.property, p.value);
    else {
      std::string form, component;
      // The about box's fixed labels are left alone without a warning.
      if (SplitComponentPath(p.componentPath, form, component) &&
          IsProtectedComponent(form, component))
        continue;
      AddLog(MissingComponentMessage(p.componentPath, pack.packFile), LogWarning);
    }
  }
  // Each workspace is searched on its own, so a missing component logs one warning per workspace.
  for (QWidget* ws : workspaces)
    for (const TPackProperty& p : pack.workspaceProperties) {
      if (QObject* c = OwnedComponent(ws, QString::fromStdString(p.componentPath)))
        SetPropertyByName(c, p.property, p.value);
      else
        AddLog(MissingComponentMessage(p.componentPath, pack.packFile), LogWarning);
    }
}

}  // namespace qln
