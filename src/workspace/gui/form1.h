// The media workspace window: the list of files over the workspace model, its
// menus and pop-up menus, the action bar, type-to-find and the add commands.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gui/workspaceform.h"
#include "workspace/persistence.h"
#include "workspace/workspace.h"

class QAbstractItemView;
class QItemSelection;
class QAction;
class QActionGroup;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
class QTreeView;

namespace qln {

class TExBar;
class TExBarGroup;
class TFrameForm;
class TWorkspaceModel;

class TForm1 : public TWorkspaceForm {
  Q_OBJECT

 public:
  explicit TForm1(TFrameForm& frame, QWidget* parent = nullptr);
  ~TForm1() override;

  TWorkspace& Workspace() { return ws_; }
  TWorkspaceModel* Model() const { return model_; }
  QTreeView* ListView2() const { return listView2_; }
  QListView* IconView() const { return iconView_; }
  TExBar* ActionBar() const { return exBar_; }
  QLabel* FindHint() const { return panel3_; }
  QMenu* ItemPopup() const { return popupMenu1_; }
  QAction* Action(const char* name) const;

  // TWorkspaceForm
  QList<QMenu*> MergedMenus() const override;
  void SetLogWindowChecked(bool on) override;
  void SetPlayerChecked(bool on) override;
  void ApplyFrameSettings() override;
  void TemplatesChanged() override;
  void Activated() override;
  TSkinTargets SkinTargets() override;
  void LanguageApplied() override;

  // ---- commands ------------------------------------------------------------
  void AddFilesByFolder();
  void AddFilesByDialog();
  void AddFilesByPlaylist();
  void AddFolderNow(const std::string& folder, bool playSound);
  void DropFiles(const QStringList& paths);
  void ClearWindow();
  void RemoveRows(TItemSet set);
  void DeleteFiles(TItemSet set);
  void CopyToFolder(TItemSet set);
  void MarkAll(int mode);    // 0 none, 1 all, 2 invert
  void SelectAll(int mode);  // 0 none, 1 all, 2 invert
  void SelectMarked(bool on);
  // 0 Large Icons, 1 Small Icons, 2 List, 3 Details
  void SetViewStyle(int style);
  int ViewStyle() const { return viewStyle_; }
  void SetActionBarShown(bool on);
  bool ActionBarShown() const;
  void ShowColumnChooser(const QPoint& globalPos);
  // The column chooser's entry for a column id was chosen: toggles that column.
  void ToggleColumn(int columnId);
  // Type-to-find: one key of the list; true when the key was taken.
  bool FindKey(const QString& key);
  void EndFind();
  const std::string& FindBuffer() const { return findBuffer_; }
  // The item pop-up menu as it opens at a row (visibility rules applied).
  void PreparePopup();
  void ListClicked(bool doubleClick);
  // Rows of the list were dropped before `target`.
  void MoveRows(int target);

  // ---- action bar ----------------------------------------------------------
  // 1..7; setting context k clears the others.
  void SetTaskContext(int k);
  int TaskContext() const { return taskContext_; }
  void BuildActionBar();
  void ShowSelectionDetails();
  void RefreshStatusGroup();
  void LinkClicked(int id);
  TExBarGroup* StatusGroup() const { return statusGroup_; }
  TExBarGroup* TasksGroup() const { return tasksGroup_; }
  TExBarGroup* PlacesGroup() const { return placesGroup_; }
  TExBarGroup* DetailsGroup() const { return detailsGroup_; }

  // Brings the view's highlight in line with the workspace's.
  void SyncSelectionFromWorkspace();
  // The same for rows first..last only.
  void SyncSelectionRange(int first, int last);

  // Dialog hooks for tests: when set they answer instead of a file dialog.
  static std::function<std::string()> ChooseFolderHook;
  static std::function<std::string(const std::string& filter)> ChooseFileHook;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildPopupMenu();
  void BuildShellVerbMenus();
  void LoadState();
  void SaveState();
  QAbstractItemView* CurrentView() const;
  void ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void ResizeColumns();
  void UpdateSortIndicator();
  void StatusChangedByWorkspace();
  QString ChooseFile(const QString& filter);
  std::string ChooseFolder();
  void RunVerb(const std::string& type, const std::string& appId);
  void ShowAbort(bool on);

  TFrameForm& frame_;
  TWorkspace ws_;
  TWorkspaceModel* model_ = nullptr;
  TWorkspaceViewState viewState_;

  QStackedWidget* listStack_ = nullptr;
  QTreeView* listView2_ = nullptr;
  QListView* iconView_ = nullptr;
  QWidget* panel1_ = nullptr;  // action bar panel
  QWidget* panel2_ = nullptr;  // show/hide strip
  QLabel* label1_ = nullptr;   // the strip's arrow
  QLabel* panel3_ = nullptr;   // type-to-find hint
  TExBar* exBar_ = nullptr;
  TExBarGroup* statusGroup_ = nullptr;
  TExBarGroup* tasksGroup_ = nullptr;
  TExBarGroup* placesGroup_ = nullptr;
  TExBarGroup* detailsGroup_ = nullptr;
  QTimer* timer1_ = nullptr;
  QTimer* statusTimer_ = nullptr;
  QElapsedTimer statusClock_;

  QMenu* file1_ = nullptr;
  QMenu* edit1_ = nullptr;
  QMenu* view1_ = nullptr;
  QMenu* tools1_ = nullptr;
  QMenu* output_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QMenu* popupMenu4_ = nullptr;
  std::vector<QMenu*> verbMenus_;
  QActionGroup* viewGroup1_ = nullptr;
  QActionGroup* viewGroup2_ = nullptr;

  std::string findBuffer_;
  int taskContext_ = 1;
  int viewStyle_ = 3;
  bool syncing_ = false;
  bool inCommand_ = false;
  std::vector<std::string> editorQueue_;
  std::vector<std::pair<int, std::string>> placeLinks_;  // link id -> folder
};

}  // namespace qln
