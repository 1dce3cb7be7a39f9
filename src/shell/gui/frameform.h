// The frame window: an MDI frame holding the media workspaces, the start page
// while no workspace is open, and the log panel at the bottom.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/framesettings.h"

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QUrl;
class QWidget;

namespace qln {

struct TLogEntry;
class TQtUIHost;
class TWorkspaceForm;
class TForm8;
class TForm13;
class TLogToggleBar;

class TFrameForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrameForm(QWidget* parent = nullptr);
  ~TFrameForm() override;

  // Creates a workspace window; set by the program's main (and by tests).
  std::function<TWorkspaceForm*(TFrameForm&)> WorkspaceFactory;

  // The start-up sequence of the first showing (also run by showEvent once).
  void FirstShow();
  bool FirstShown() const { return firstShown_; }

  // ---- workspaces ----------------------------------------------------------
  TWorkspaceForm* NewMediaWorkspace();
  void WorkspaceClosed(TWorkspaceForm* ws);
  TWorkspaceForm* ActiveWorkspace() const;
  std::vector<TWorkspaceForm*> Workspaces() const;
  std::string ActiveWorkspaceCaption() const;
  void RebuildWindowMenu(TWorkspaceForm* leftOut);
  // Rebuilds the menu bar: the active workspace's menus, else the frame's own.
  void UpdateMenuBar(TWorkspaceForm* leftOut = nullptr);

  // ---- log panel -----------------------------------------------------------
  bool LogShown() const;
  void ToggleLogPanel();
  // The toggle glyph as the symbol font would show it: "6" shown, "5" hidden.
  std::string LogGlyph() const { return LogShown() ? "6" : "5"; }
  void LogAdded(const TLogEntry& entry);
  void LogCleared();
  // True when the log holds an error.
  bool ErrorLogged() const;
  // "Save Logs": asks for a file when `ask`, else writes apppath() + "qln.log".
  void SaveLog(bool ask);
  void DeleteLogs();

  // ---- start page ----------------------------------------------------------
  std::string StartPagePath;
  void OpenStartPage();
  bool StartPageShown() const;
  // A link of the start page: "qln://" commands run, other addresses load.
  void StartPageLinkClicked(const QUrl& url);

  // ---- player panel ---------------------------------------------------------
  bool PlayerChecked() const;
  void SetPlayerShown(bool on);

  // ---- settings -------------------------------------------------------------
  TFrameSettings& Settings() { return settings_; }
  std::vector<std::string> LastUsedTemplates;
  // The list changed: the workspace that loaded its state last follows it.
  void TemplatesChanged();
  TWorkspaceForm* TemplatesFollower = nullptr;
  // Reads the frame settings and applies them (language pack included).
  void LoadSettings();
  void SaveSettings();
  // Gives every workspace the current settings (item actions, Ctrl+Del, ...).
  void ApplySettingsToWorkspaces();
  // Applies the current language pack to every window and workspace.
  void ApplyLanguage();
  // Applies the current skin (the stored one at start-up) to every window and
  // to one workspace, or to every workspace when `only` is null.
  void ApplySkinTo(TWorkspaceForm* only);
  QList<QWidget*> SkinnedWindows() const;

  TQtUIHost& Host() { return *host_; }
  TForm8* AddFilesWindow() const { return form8_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  QTextBrowser* StartPage() const { return webBrowser1_; }
  QTreeWidget* LogList() const { return listView3_; }
  QAction* Action(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildLogPanel();
  QIcon LogIcon(int level) const;
  void TileWindows(bool horizontal);
  void ArrangeIcons();

  std::unique_ptr<TQtUIHost> host_;
  TFrameSettings settings_;
  bool firstShown_ = false;
  bool closing_ = false;

  QMdiArea* mdiArea_ = nullptr;
  QWidget* panel1_ = nullptr;
  QTextBrowser* webBrowser1_ = nullptr;
  QSplitter* splitter1_ = nullptr;
  QWidget* logArea_ = nullptr;
  TLogToggleBar* panel3_ = nullptr;
  QLabel* label11_ = nullptr;
  QTreeWidget* listView3_ = nullptr;
  QWidget* panel4_ = nullptr;
  QMenu* popupMenu2_ = nullptr;

  QMenu* file1_ = nullptr;
  QMenu* view1_ = nullptr;
  QMenu* windows1_ = nullptr;
  QMenu* help1_ = nullptr;
  QActionGroup* windowGroup_ = nullptr;
  TForm8* form8_ = nullptr;
  TForm13* form13_ = nullptr;
};

}  // namespace qln
