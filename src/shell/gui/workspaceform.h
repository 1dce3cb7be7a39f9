// What the frame window needs of a media workspace window.
#pragma once

#include <QList>
#include <QWidget>
#include <string>

#include "settings/gui/skinapplier.h"

class QMenu;

namespace qln {

class TWorkspaceForm : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // The menus merged into the frame's menu bar while the workspace is active.
  virtual QList<QMenu*> MergedMenus() const = 0;
  // The "Log window" and "Player" entries follow the frame's panels.
  virtual void SetLogWindowChecked(bool on) = 0;
  virtual void SetPlayerChecked(bool on) = 0;
  // The frame's settings changed (item actions, Ctrl+Del, grid lines, places...).
  virtual void ApplyFrameSettings() = 0;
  // The frame's list of recently used templates changed.
  virtual void TemplatesChanged() {}
  // A language pack was applied: the action bar is rebuilt in it.
  virtual void LanguageApplied() {}
  // The workspace became the frame's active window.
  virtual void Activated() {}
  // The action bar, list and pictures a skin is put on.
  virtual TSkinTargets SkinTargets() { return {}; }

  std::string Caption() const { return windowTitle().toStdString(); }

 signals:
  // The merged menus changed (the "Output" menu appeared or went).
  void MenusChanged();
};

}  // namespace qln
