/*
 * Builds and drives the program's main window. A stacked area switches between a start page in a
 * text browser and an MDI area of workspaces, and a vertical splitter puts a log panel below it.
 * The window acts as the UI host: it replays the log entries that existed before it and then adds
 * new ones as rows. The menu bar is rebuilt from the active workspace's merged menus, with Windows
 * and Help always at the end. Settings are loaded once on the first show, with skin, start page
 * and an optional workspace following, and are saved only after every sub-window has agreed to
 * close.
 */
#include "shell/gui/frameform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/system.h"
#include "settings/gui/packapplier.h"
#include "settings/gui/skinapplier.h"
#include "settings/languagepack.h"
#include "settings/skin.h"
#include "settings/settingsprefix.h"
#include "settings/xmlconfig.h"
#include "shell/gui/aboutbox.h"
#include "shell/gui/interfacefont.h"
#include "shell/gui/langapply.h"
#include "shell/gui/qtuihost.h"
#include "shell/gui/workspaceform.h"
#include "shell/startpage.h"
#include "workspace/gui/form8.h"
#include "workspace/gui/propertiesform.h"
#include "workspace/gui/searchform.h"

namespace qln {

namespace {
const char* kHomepage = "https://quillon.org/";
const char* kBoard = "https://quillon.org/board/";
}  // namespace

// The 13-pixel bar above the log list; a click shows or hides the list.
class TLogToggleBar : public QFrame {
 public:
  TLogToggleBar(TFrameForm* frame, QWidget* parent) : QFrame(parent), frame_(frame) {
    setObjectName("Panel3");
    setFixedHeight(13);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    SetHot(false);
  }
  // Swaps the skin's accent and group colours between background and text: hot means a group
  // background with accent text, and the resting state is the reverse. The colours are read from
  // the skin state on every call, so ApplySkinTo can call SetHot(false) to make the bar follow a
  // new skin.
  void SetHot(bool hot) {
    QPalette p = palette();
    const QColor accent = SkinQColor(SkinState().SkinAccentColor);
    const QColor group = SkinQColor(SkinState().SkinGroupColor);
    p.setColor(QPalette::Window, hot ? group : accent);
    p.setColor(QPalette::WindowText, hot ? accent : group);
    setPalette(p);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { frame_->ToggleLogPanel(); }
  void enterEvent(QEnterEvent*) override { SetHot(true); }
  void leaveEvent(QEvent*) override { SetHot(false); }

 private:
  TFrameForm* frame_;
};

TFrameForm::TFrameForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FrameForm");
  setWindowTitle("Quillon");
  // The frame owns this host; it becomes the global UI host only after the existing log entries
  // have been replayed.
  host_ = std::make_unique<TQtUIHost>(this);

  auto* central = new QWidget(this);
  central->setObjectName("FrameClient");
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  splitter1_ = new QSplitter(Qt::Vertical, central);
  splitter1_->setObjectName("Splitter1");
  splitter1_->setChildrenCollapsible(false);

  // The stack holds the start page and the MDI area. The start page is current until the first
  // workspace opens, and it comes back when the last one closes.
  auto* top = new QStackedWidget(splitter1_);
  top->setObjectName("ClientArea");
  mdiArea_ = new QMdiArea(top);
  mdiArea_->setObjectName("MdiArea");
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  panel1_ = new QWidget(top);
  panel1_->setObjectName("Panel1");
  auto* p1 = new QVBoxLayout(panel1_);
  p1->setContentsMargins(0, 0, 0, 0);
  webBrowser1_ = new QTextBrowser(panel1_);
  webBrowser1_->setObjectName("WebBrowser1");
  // Links are not followed automatically, so StartPageLinkClicked can catch command links before
  // any navigation happens.
  webBrowser1_->setOpenLinks(false);
  webBrowser1_->setFrameShape(QFrame::NoFrame);  // the page's body has no border
  // The start page shows no context menu.
  webBrowser1_->setContextMenuPolicy(Qt::NoContextMenu);
  connect(webBrowser1_, &QTextBrowser::anchorClicked, this, &TFrameForm::StartPageLinkClicked);
  p1->addWidget(webBrowser1_);
  top->addWidget(panel1_);
  top->addWidget(mdiArea_);
  top->setCurrentWidget(panel1_);
  splitter1_->addWidget(top);

  BuildLogPanel();
  splitter1_->addWidget(logArea_);
  // The splitter's handle is there only while the log is shown (the splitter
  // shows its handles again whenever it lays out, so a hidden log gets a handle
  // of no width that does not react).
  splitter1_->setHandleWidth(0);
  // handle(1) is the handle between the client stack and the log area; ToggleLogPanel enables it
  // and gives it width while the log is shown.
  splitter1_->handle(1)->setEnabled(false);
  // Extra height goes to the client area, so the log keeps its size when the window is resized.
  splitter1_->setStretchFactor(0, 1);
  splitter1_->setStretchFactor(1, 0);
  layout->addWidget(splitter1_);

  // The player panel: present so that its settings have a home; the player
  // itself is not part of this program yet.
  panel4_ = new QWidget(central);
  panel4_->setObjectName("Panel4");
  panel4_->hide();

  setCentralWidget(central);
  BuildMenus();

  // Entries logged before the frame existed, then the frame follows the log.
  const auto& entries = LogEntries();
  // Each LogAdded call inserts at row 0, so walking the entries from the back leaves the list in
  // the same order LogEntries holds them. Any replayed error opens the panel.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) LogAdded(*it);
  SetUIHost(host_.get());

  // The tool windows are children of the frame, so they are not top-level widgets; ApplyLanguage
  // adds them to its list by hand.
  form8_ = new TForm8(this);
  form13_ = new TForm13(this);
  SetPropertiesWindow(new TForm5(this));
  SetSearchWindow(new TForm7(this));
  // The log list takes the skin's group colour, the splitter its accent colour.
  listView3_->setProperty(kSkinRoleProperty, "group");
  splitter1_->setProperty(kSkinRoleProperty, "accent");

  // Ignored while closing_ is set, so sub-windows that close during shutdown do not rebuild the
  // menus.
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    if (closing_) return;
    if (TWorkspaceForm* ws = ActiveWorkspace()) ws->Activated();
    UpdateMenuBar();
    RebuildWindowMenu(nullptr);
  });


  // A starting size. LoadSettings copies it into the settings first, so it stays when no size is
  // stored.
  resize(1024, 700);
}

TFrameForm::~TFrameForm() {
  // Clears the global host only while it is still this frame's host, so a host set later is left
  // alone.
  if (&UIHost() == host_.get()) SetUIHost(nullptr);
}

// Finds the first descendant action with that object name; every action that act creates is
// parented to the frame, so it can be found here.
QAction* TFrameForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TFrameForm::BuildMenus() {
  auto act = [this](const char* name, const char* caption, QMenu* menu) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    if (menu) menu->addAction(a);
    return a;
  };
  file1_ = new QMenu("&File", this);
  file1_->setObjectName("File1");
  // A direct child of the frame, so that the frame's own "New1" is found by name
  // before any workspace's.
  auto* new1 = new QMenu("&New", this);
  file1_->addMenu(new1);
  new1->setObjectName("New1");
  new1->menuAction()->setObjectName("New1Item");
  QAction* mws = act("MediaWorkspace1", "Media Workspace", new1);
  mws->setShortcut(QKeySequence("Ctrl+M"));
  connect(mws, &QAction::triggered, this, [this] { NewMediaWorkspace(); });
  QAction* pws = act("PlaylistWorkspace1", "Playlist Workspace", new1);
  pws->setShortcut(QKeySequence("Ctrl+P"));
  // Made and given a shortcut but kept invisible, so it never appears in the New menu.
  pws->setVisible(false);

  view1_ = new QMenu("&View", this);
  view1_->setObjectName("View1");
  QAction* player = act("Player1", "Player", view1_);
  player->setCheckable(true);
  // No playback engine is part of this build: the entry stays but cannot be chosen.
  player->setEnabled(false);
  connect(player, &QAction::toggled, this, &TFrameForm::SetPlayerShown);

  windows1_ = new QMenu("&Windows", this);
  windows1_->setObjectName("Windows1");
  connect(act("Cascade1", "Cascade", windows1_), &QAction::triggered, this,
          [this] { mdiArea_->cascadeSubWindows(); });
  connect(act("Tile1", "Tile horizontally", windows1_), &QAction::triggered, this,
          [this] { TileWindows(true); });
  connect(act("Tile2", "Tile vertically", windows1_), &QAction::triggered, this,
          [this] { TileWindows(false); });
  connect(act("ArrangeIcons1", "Arrange Icons", windows1_), &QAction::triggered, this,
          &TFrameForm::ArrangeIcons);
  // Cascade, the two tiles, Arrange Icons and this separator are indices 0 to 4. RebuildWindowMenu
  // keeps these five and replaces everything after them.
  windows1_->addSeparator()->setObjectName("N1");
  windowGroup_ = new QActionGroup(this);
  windowGroup_->setExclusive(true);

  help1_ = new QMenu("&Help", this);
  help1_->setObjectName("Help1");
  connect(act("About1", "About", help1_), &QAction::triggered, this, [this] {
    form13_->ShowAbout();
  });
  QAction* help = act("Help2", "Help", help1_);
  help->setShortcut(QKeySequence(Qt::Key_F1));
  // Falls back to the English help file when the pack names none. The context becomes the URL
  // fragment, so "context1000" opens ".../help.html#context1000".
  auto openHelp = [](const char* context) {
    std::string file = CurrentLanguagePack().helpFile;
    if (file.empty()) file = langpath() + "English/help.html";
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    url.setFragment(context);
    QDesktopServices::openUrl(url);
  };
  connect(help, &QAction::triggered, this, [openHelp] { openHelp("context1000"); });
  connect(act("Gettingstarted1", "Getting started", help1_), &QAction::triggered, this,
          [openHelp] { openHelp("context1010"); });
  // The update check is not part of this build; the entry stays disabled.
  act("Checkforupdates1", "Check for updates", help1_)->setEnabled(false);
  connect(act("Homepage1", "Homepage", help1_), &QAction::triggered, this,
          [] { OpenInBrowser(kHomepage); });
  connect(act("Board1", "Board", help1_), &QAction::triggered, this,
          [] { OpenInBrowser(kBoard); });
  // No workspace exists yet, so the bar starts as File, View, Windows and Help.
  UpdateMenuBar();
}

void TFrameForm::BuildLogPanel() {
  logArea_ = new QWidget(splitter1_);
  logArea_->setObjectName("LogArea");
  auto* v = new QVBoxLayout(logArea_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  panel3_ = new TLogToggleBar(this, logArea_);
  auto* h = new QHBoxLayout(panel3_);
  h->setContentsMargins(0, 0, 0, 0);
  label11_ = new QLabel(panel3_);
  label11_->setObjectName("Label11");
  label11_->setAlignment(Qt::AlignCenter);
  QFont f = label11_->font();
  f.setPointSize(7);
  label11_->setFont(f);
  h->addWidget(label11_);
  v->addWidget(panel3_);

  listView3_ = new QTreeWidget(logArea_);
  listView3_->setObjectName("ListView3");
  listView3_->setColumnCount(3);
  listView3_->setHeaderHidden(true);
  listView3_->setRootIsDecorated(false);
  listView3_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView3_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView3_->setUniformRowHeights(true);
  listView3_->setIconSize(QSize(16, 16));
  listView3_->header()->setStretchLastSection(true);
  // 70 pixels each as designed, wider when the desktop's font needs it for a
  // time and for "Mainwindow".
  const QFontMetrics fm(listView3_->font());
  // For example, if the time text measures 60 pixels, the column is max(70, 16 + 12 + 60) = 88.
  // The 16 makes room for the icon set at 16 by 16 above.
  listView3_->setColumnWidth(0, std::max(70, 16 + 12 + fm.horizontalAdvance("00:00:00 ")));
  listView3_->setColumnWidth(1, std::max(70, 12 + fm.horizontalAdvance("Mainwindow ")));
  listView3_->setContextMenuPolicy(Qt::CustomContextMenu);
  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName("PopupMenu2");
  auto* del = new QAction("Delete Logs", this);
  del->setObjectName("DeleteLogs1");
  connect(del, &QAction::triggered, this, &TFrameForm::DeleteLogs);
  auto* save = new QAction("Save Logs", this);
  save->setObjectName("SaveLogs1");
  connect(save, &QAction::triggered, this, [this] { SaveLog(true); });
  popupMenu2_->addAction(del);
  popupMenu2_->addAction(save);
  connect(listView3_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popupMenu2_->popup(listView3_->viewport()->mapToGlobal(pos)); });
  v->addWidget(listView3_);
  // The list starts hidden, and the bar's arrow shows that a click opens it.
  listView3_->hide();
  label11_->setText(QString::fromUtf8("\u25B2"));
}

QIcon TFrameForm::LogIcon(int level) const {
  switch (level) {
    case LogInfo: return style()->standardIcon(QStyle::SP_MessageBoxInformation);
    case LogError: return style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case LogWarning: return style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Levels without a case get an empty icon, so their rows show text only.
    default: return {};
  }
}

// Uses isHidden rather than isVisible, so the result holds before the frame is shown, for example
// while entries are replayed in the constructor.
bool TFrameForm::LogShown() const { return !listView3_->isHidden(); }

void TFrameForm::ToggleLogPanel() {
  const bool show = !LogShown();
  listView3_->setVisible(show);
  // Keeps each workspace's log-window check mark in step with the panel.
  for (TWorkspaceForm* ws : Workspaces()) ws->SetLogWindowChecked(show);
  splitter1_->setHandleWidth(show ? 6 : 0);
  if (QSplitterHandle* handle = splitter1_->handle(1)) handle->setEnabled(show);
  // Up and down arrows in place of the symbol font's "5" and "6".
  label11_->setText(QString::fromUtf8(show ? "\u25BC" : "\u25B2"));
  if (show) {
    const int total = splitter1_->height();
    // Gives the log 160 pixels and the rest to the client area, with at least 100 for the client.
    // A 700-pixel splitter gets {540, 160}, and a 200-pixel one gets {100, 160}.
    splitter1_->setSizes({std::max(total - 160, 100), 160});
  }
}

void TFrameForm::LogAdded(const TLogEntry& entry) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, QString::fromStdString(entry.time));
  item->setText(1, QString::fromStdString(entry.window));
  item->setText(2, QString::fromStdString(entry.message));
  item->setIcon(0, LogIcon(entry.level));
  // The level is also stored on the row under UserRole, so it can be read from the item later.
  item->setData(0, Qt::UserRole, entry.level);
  listView3_->insertTopLevelItem(0, item);
  // An error must be seen: it opens the panel when it is hidden.
  if (entry.level == LogError && !LogShown()) ToggleLogPanel();
}

void TFrameForm::LogCleared() { listView3_->clear(); }

// Scans the whole stored log, so an error logged before the frame existed still counts.
bool TFrameForm::ErrorLogged() const {
  for (const TLogEntry& e : LogEntries())
    if (e.level == LogError) return true;
  return false;
}

void TFrameForm::DeleteLogs() { ClearLog(); }

// With ask false, the log goes to qln.log in the application folder without a dialog. If the
// dialog is cancelled or returns no file, nothing is saved.
void TFrameForm::SaveLog(bool ask) {
  std::string path = apppath() + "qln.log";
  if (ask) {
    QFileDialog dialog(this, QString(), QString(), "Logfiles (*.log)");
    dialog.setObjectName("SaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("log");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().first().toStdString();
  }
  // The exception leaves the triggering slot and reaches the application's notify, which logs it
  // as an error line.
  if (!qln::SaveLog(path)) throw std::runtime_error("Cannot create file \"" + path + "\"");
}

// ---- start page ------------------------------------------------------------

void TFrameForm::OpenStartPage() {
  // The first non-empty source wins: the explicit StartPagePath, then the language pack's start
  // page, then the English intro page.
  std::string path = StartPagePath;
  if (path.empty()) path = CurrentLanguagePack().startPage;
  if (path.empty()) path = langpath() + "English/intro.html";
  webBrowser1_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool TFrameForm::StartPageShown() const { return !panel1_->isHidden(); }

void TFrameForm::StartPageLinkClicked(const QUrl& url) {
  switch (StartPageCommand(url.toString().toStdString())) {
    case TStartPageCommand::NewMediaWorkspace:
      NewMediaWorkspace();
      return;
    case TStartPageCommand::OpenMwsOnStart:
      // Only changes the setting: SaveSettings stores it on close, and on the next start FirstShow
      // opens a workspace because of it.
      settings_.startupAction = 1;
      return;
    // Unknown commands are swallowed and never treated as navigation.
    case TStartPageCommand::Unknown:
      return;
    case TStartPageCommand::NotACommand:
      break;
  }
  // Relative and local links load inside the start page, resolved against the current page. Any
  // other URL goes to the desktop's default handler.
  if (url.isRelative() || url.isLocalFile())
    webBrowser1_->setSource(webBrowser1_->source().resolved(url));
  else
    QDesktopServices::openUrl(url);
}

// ---- workspaces ------------------------------------------------------------

std::vector<TWorkspaceForm*> TFrameForm::Workspaces() const {
  std::vector<TWorkspaceForm*> out;
  // A closed window waits for its deletion hidden; it is no workspace any more.
  for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
    if (auto* ws = qobject_cast<TWorkspaceForm*>(sub->widget()); ws && !sub->isHidden())
      out.push_back(ws);
  return out;
}

TWorkspaceForm* TFrameForm::ActiveWorkspace() const {
  // activeSubWindow is null while the frame is not the active window, so currentSubWindow is asked
  // next. A hidden sub-window, which is waiting for deletion, gives no workspace.
  QMdiSubWindow* sub = mdiArea_->activeSubWindow();
  if (!sub) sub = mdiArea_->currentSubWindow();
  return sub && !sub->isHidden() ? qobject_cast<TWorkspaceForm*>(sub->widget()) : nullptr;
}

std::string TFrameForm::ActiveWorkspaceCaption() const {
  TWorkspaceForm* ws = ActiveWorkspace();
  return ws ? ws->Caption() : std::string();
}

TWorkspaceForm* TFrameForm::NewMediaWorkspace() {
  // Returns null without touching the window when no factory is set or the factory makes nothing.
  if (!WorkspaceFactory) return nullptr;
  TWorkspaceForm* ws = WorkspaceFactory(*this);
  if (!ws) return nullptr;
  QMdiSubWindow* sub = mdiArea_->addSubWindow(ws);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setObjectName("SubWindow");
  sub->setWindowIcon(windowIcon());
  // Shown first: a sub-window added while the area is visible starts hidden and
  // would neither count as open nor get the pack's and the skin's look.
  sub->show();
  // The count includes the new workspace, which is why it is taken after show(). The third
  // workspace gets text 196 with "%s" replaced by "3".
  const int count = static_cast<int>(Workspaces().size());
  ws->setWindowTitle(QString::fromStdString(
      ReplaceAllFunc(LanguageText(196), "%s", std::to_string(count))));
  // Only the active workspace's menu changes rebuild the bar; other workspaces change quietly.
  connect(ws, &TWorkspaceForm::MenusChanged, this, [this, ws] {
    if (ActiveWorkspace() == ws) UpdateMenuBar();
  });
  ws->ApplyFrameSettings();
  // Applies the language and then the skin to the new workspace, because both were applied earlier
  // only to windows that existed then.
  ApplyLanguage();
  ApplySkinTo(ws);
  ws->SetPlayerChecked(PlayerChecked());
  // The first workspace opens maximized; later ones keep the area's default placement.
  if (count == 1) sub->showMaximized();
  mdiArea_->setActiveSubWindow(sub);
  ws->setFocus();
  // The stack is panel1_'s parent, as set up in the constructor, so this switches the client area
  // from the start page to the MDI area.
  static_cast<QStackedWidget*>(panel1_->parentWidget())->setCurrentWidget(mdiArea_);
  panel1_->hide();
  UpdateMenuBar();
  RebuildWindowMenu(nullptr);
  panel4_->setVisible(PlayerChecked());
  return ws;
}

void TFrameForm::WorkspaceClosed(TWorkspaceForm* ws) {
  if (closing_) return;
  // A count of one or fewer is taken as the last workspace closing, so the start page returns and
  // the player panel hides.
  if (Workspaces().size() <= 1) {
    OpenStartPage();
    auto* stack = static_cast<QStackedWidget*>(panel1_->parentWidget());
    stack->setCurrentWidget(panel1_);
    panel1_->show();
    panel4_->hide();
  }
  // Drops the templates follower if it is the closing workspace, so TemplatesChanged never calls
  // into a closed window.
  if (TemplatesFollower == ws) TemplatesFollower = nullptr;
  // The closing workspace is passed as leftOut, so it gets no Windows entry and its menus are not
  // merged into the bar.
  RebuildWindowMenu(ws);
  UpdateMenuBar(ws);
}

void TFrameForm::UpdateMenuBar(TWorkspaceForm* leftOut) {
  QMenuBar* bar = menuBar();
  bar->clear();
  TWorkspaceForm* ws = ActiveWorkspace();
  if (ws == leftOut) ws = nullptr;
  // The workspace's visible merged menus take the place of File and View. Windows and Help are
  // added in both cases and always come last.
  if (ws && !closing_) {
    for (QMenu* m : ws->MergedMenus())
      if (m->menuAction()->isVisible()) bar->addMenu(m);
  } else {
    bar->addMenu(file1_);
    bar->addMenu(view1_);
  }
  bar->addMenu(windows1_);
  bar->addMenu(help1_);
}

void TFrameForm::RebuildWindowMenu(TWorkspaceForm* leftOut) {
  const QList<QAction*> actions = windows1_->actions();
  // Removes only the per-workspace entries after the first five fixed actions, taking them out of
  // the exclusive group as well.
  for (int i = 5; i < actions.size(); ++i) {
    windows1_->removeAction(actions[i]);
    windowGroup_->removeAction(actions[i]);
    actions[i]->deleteLater();
  }
  TWorkspaceForm* active = ActiveWorkspace();
  std::vector<TWorkspaceForm*> list = Workspaces();
  // Walks creation order backwards, so the newest workspace is listed first, and only the active
  // one is checked.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TWorkspaceForm* ws = *it;
    if (ws == leftOut) continue;
    auto* a = new QAction(ws->windowTitle(), windows1_);
    a->setToolTip(ws->windowTitle());
    a->setCheckable(true);
    a->setChecked(ws == active);
    windowGroup_->addAction(a);
    windows1_->addAction(a);
    const QString caption = ws->windowTitle();
    // Matches by caption and not by pointer. Every workspace with that caption is activated in
    // turn, so the last matching one in the sub-window list ends up in front.
    connect(a, &QAction::triggered, this, [this, caption] {
      // Every workspace of that caption comes to the front in turn.
      for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->widget() && sub->widget()->windowTitle() == caption) {
          mdiArea_->setActiveSubWindow(sub);
          sub->widget()->setFocus();
        }
    });
  }
}

// Minimized windows are skipped and the others are restored first. With three windows in a
// 600-pixel-high area, horizontal tiling makes rows 200 pixels high at y = 0, 200 and 400, each
// the full width.
void TFrameForm::TileWindows(bool horizontal) {
  QList<QMdiSubWindow*> subs;
  for (QMdiSubWindow* s : mdiArea_->subWindowList())
    if (!s->isMinimized()) subs << s;
  if (subs.isEmpty()) return;
  const QRect area = mdiArea_->viewport()->rect();
  const int n = static_cast<int>(subs.size());
  for (int i = 0; i < n; ++i) {
    subs[i]->showNormal();
    if (horizontal) {
      const int h = area.height() / n;
      subs[i]->setGeometry(0, i * h, area.width(), h);
    } else {
      const int w = area.width() / n;
      subs[i]->setGeometry(i * w, 0, w, area.height());
    }
  }
}

// Lines the minimized windows up from the left along the bottom edge of the viewport, each placed
// right after the one before.
void TFrameForm::ArrangeIcons() {
  int x = 0;
  const int bottom = mdiArea_->viewport()->height();
  for (QMdiSubWindow* s : mdiArea_->subWindowList())
    if (s->isMinimized()) {
      s->move(x, bottom - s->height());
      x += s->width();
    }
}

bool TFrameForm::PlayerChecked() const { return Action("Player1")->isChecked(); }

void TFrameForm::SetPlayerShown(bool on) {
  // The panel shows only when the player is on and at least one workspace is open; workspaces
  // mirror the check.
  panel4_->setVisible(on && !Workspaces().empty());
  if (on) panel4_->raise();
  for (TWorkspaceForm* ws : Workspaces()) ws->SetPlayerChecked(on);
}

void TFrameForm::TemplatesChanged() {
  // Keeps at most five recently used templates before the follower is told.
  if (LastUsedTemplates.size() > 5) LastUsedTemplates.resize(5);
  if (TemplatesFollower) TemplatesFollower->TemplatesChanged();
}

// ---- settings --------------------------------------------------------------

void TFrameForm::LoadSettings() {
  // Copies the present size and state into the settings, so keys missing from the file keep these
  // values. The state is 2 for maximized, 1 for minimized and 0 for normal.
  settings_.frameWidth = width();
  settings_.frameHeight = height();
  settings_.frameWindowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  SettingsPass(SettingsFileName(), [this](TXMLConfig& config) {
    LoadFrameSettings(config, SettingsPrefix(), settings_);
  });
  // Font and language are set before ApplyLanguage and before any workspace takes the settings.
  SetInterfaceFont(FontFromSettings(settings_.fontName, settings_.fontSize, settings_.fontStyle));
  LoadLanguagePack(ChooseLanguagePack(settings_.Checked("FlatCheckBox4"), settings_.language,
                                      SystemLanguageName()));
  ApplyLanguage();
  SetActionSound(settings_.Checked("CheckBox4"), settings_.soundFile);
  form8_->SetHistory(settings_.folderHistory);
  // Moves the window before resizing it; only stored sizes above zero are applied.
  move(settings_.frameLeft, settings_.frameTop);
  if (settings_.frameWidth > 0 && settings_.frameHeight > 0)
    resize(settings_.frameWidth, settings_.frameHeight);
  // An error logged while starting keeps the panel open whatever was stored.
  if (settings_.logWindow && !LogShown()) ToggleLogPanel();
  else if (!settings_.logWindow && LogShown() && !ErrorLogged()) ToggleLogPanel();
  // Sound and settings go to every workspace that is already open.
  ApplySettingsToWorkspaces();
  // Maximizing comes last, so the geometry set above stays as the normal geometry.
  if (settings_.frameWindowState == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrameForm::SaveSettings() {
  settings_.folderHistory = form8_->History();
  // The geometry is stored only while the window is normal, so a window closed maximized keeps its
  // last normal geometry in the file.
  if (!isMaximized() && !isMinimized()) {
    settings_.frameTop = y();
    settings_.frameLeft = x();
    settings_.frameWidth = width();
    settings_.frameHeight = height();
  }
  settings_.frameWindowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  // The skin value is written only when a skin is current; otherwise the loaded value is saved
  // again unchanged.
  if (!SkinState().CurrentSkin.empty()) settings_.skin = SkinSettingValue(SkinState().CurrentSkin);
  SettingsPass(SettingsFileName(), [this](TXMLConfig& config) {
    SaveFrameSettings(config, SettingsPrefix(), settings_, LastUsedTemplates);
  });
}

void TFrameForm::ApplySettingsToWorkspaces() {
  SetActionSound(settings_.Checked("CheckBox4"), settings_.soundFile);
  for (TWorkspaceForm* ws : Workspaces()) ws->ApplyFrameSettings();
}

void TFrameForm::ApplyLanguage() {
  // Collects the top-level windows plus the frame's child tool windows and the properties and
  // search windows, so the pack, the text lists and the font reach all of them. Workspaces are
  // passed separately.
  QList<QWidget*> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
  // The frame's own tool windows are children of it.
  windows << form8_ << form13_;
  QList<QWidget*> workspaces;
  for (TWorkspaceForm* ws : Workspaces()) workspaces << ws;
  windows << PropertiesWindow() << SearchWindow();
  ApplyLanguagePack(CurrentLanguagePack(), windows, workspaces);
  ApplyLanguageTextLists(windows);
  for (TWorkspaceForm* ws : Workspaces()) ws->LanguageApplied();
  // The bars were rebuilt in the new language: they take the skin again.
  if (!SkinState().CurrentSkin.empty())
    for (TWorkspaceForm* ws : Workspaces()) ApplySkinTo(ws);
  // The interface font comes last, after the pack has set its texts.
  ApplyInterfaceFont(windows);
}

QList<QWidget*> TFrameForm::SkinnedWindows() const {
  QList<QWidget*> windows;
  // Only top-level widgets that are windows take the skin.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isWindow()) windows << w;
  return windows;
}

void TFrameForm::ApplySkinTo(TWorkspaceForm* only) {
  std::string folder = SkinState().CurrentSkin;
  // Before any skin is current, the folder comes from the stored skin setting.
  if (folder.empty()) folder = StartupSkinFolder(settings_.skin);
  std::vector<TSkinTargets> targets;
  for (TWorkspaceForm* ws : Workspaces())
    if (!only || ws == only) targets.push_back(ws->SkinTargets());
  // The control centre is not visible here: the rule starts from the design colour.
  ApplySkin(folder, SkinnedWindows(), targets, false);
  // Repaints the log bar in the new skin's colours, since SetHot reads them only when it is
  // called.
  panel3_->SetHot(false);
}

void TFrameForm::FirstShow() {
  // Runs only once, however often the frame is shown.
  if (firstShown_) return;
  firstShown_ = true;
  // The order matters: the template list is emptied and the settings are loaded, then the skin is
  // applied to all windows, then the start page opens, and only then may the stored start-up
  // action open a workspace.
  LastUsedTemplates.clear();
  LoadSettings();
  ApplySkinTo(nullptr);
  OpenStartPage();
  if (settings_.startupAction == 1) NewMediaWorkspace();
}

void TFrameForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Calls FirstShow on every show, and its guard keeps it to the first one.
  FirstShow();
}

void TFrameForm::closeEvent(QCloseEvent* event) {
  // Every workspace saves its state as it closes; one that is busy refuses.
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
    if (sub->isHidden()) continue;
    // A sub-window that refuses to close cancels the whole frame close. Sub-windows that already
    // closed stay closed.
    if (!sub->close()) {
      event->ignore();
      return;
    }
  }
  // The host is marked as terminating and closing_ is set before saving, so the handlers stop
  // rebuilding menus for the windows that are going away.
  host_->SetTerminating(true);
  closing_ = true;
  // A frame that was never shown loaded no settings, so it saves none and does not write its
  // defaults over the file.
  if (firstShown_) SaveSettings();
  event->accept();
}

}  // namespace qln
