/*
 * Runs one media workspace window. A hideable action bar on the left shows status, task links,
 * places and selection details. A strip beside it toggles the bar. To the right, a stack holds a
 * details tree and an icon/list view that share one model over the workspace rows and one
 * selection model. The view selection is mirrored into the workspace's highlight in both
 * directions; the syncing_ flag stops each direction from re-entering the other. Menus, popup
 * menus and per-type open-with submenus are built once in a fixed order and looked up later by
 * object name. File commands set inCommand_ while they run so closing is refused. Typed letters
 * search the visible cells.
 */
#include "workspace/gui/form1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

#include "common/action.h"
#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/system.h"
#include "settings/settingsprefix.h"
#include "settings/xmlconfig.h"
#include "shell/gui/frameform.h"
#include "workspace/adding.h"
#include "workspace/filereader.h"
#include "workspace/gui/exbar.h"
#include "workspace/gui/propertiesform.h"
#include "workspace/gui/searchform.h"
#include "workspace/gui/form8.h"
#include "workspace/gui/openwith.h"
#include "workspace/gui/workspacemodel.h"
#include "workspace/playlist.h"

namespace qln {

// When set, these hooks replace the folder and file dialogs of ChooseFolder and ChooseFile, and
// their return value is used as the choice.
std::function<std::string()> TForm1::ChooseFolderHook;
std::function<std::string(const std::string&)> TForm1::ChooseFileHook;

namespace {
QString LT(int i) { return QString::fromStdString(LanguageText(i)); }

// Icons of the frame's image list by index, from the desktop's icon theme.
QIcon BarIcon(int index) {
  // Indexes not listed keep this default name.
  const char* name = "system-run";
  switch (index) {
    case 2: name = "audio-x-generic"; break;
    case 3: name = "document-open"; break;
    case 4: name = "text-x-script"; break;
    case 5: name = "edit-find"; break;
    case 7: name = "document-properties"; break;
    case 16: name = "x-office-spreadsheet"; break;
    case 17: name = "system-run"; break;
    case 20: name = "folder-open"; break;
    case 21: name = "list-add"; break;
    case 23: name = "drive-harddisk"; break;
    case 24: name = "folder"; break;
  }
  QIcon icon = QIcon::fromTheme(name);
  // A theme without the named icon falls back to the style's folder icon, so a link never ends up
  // without an icon.
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  return icon;
}

// Grid lines under and right of every cell, when the setting asks for them.
class TGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Set from the frame settings in ApplyFrameSettings; when false, painting is the plain
  // delegate's.
  bool grid = false;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    if (!grid) return;
    p->save();
    p->setPen(option.palette.color(QPalette::Midlight));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->drawLine(option.rect.topRight(), option.rect.bottomRight());
    p->restore();
  }
};

// The strip beside the action bar: a click shows or hides the bar.
class TStrip : public QWidget {
 public:
  TStrip(TForm1* form, QWidget* parent) : QWidget(parent), form_(form) {
    setFixedWidth(13);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { form_->SetActionBarShown(!form_->ActionBarShown()); }
  void enterEvent(QEnterEvent*) override { setBackgroundRole(QPalette::Highlight); }
  void leaveEvent(QEvent*) override { setBackgroundRole(QPalette::Window); }

 private:
  TForm1* form_;
};

std::string IniName(const std::string& file) {
  // "Name" of section "About" of a template file (an ini header).
  QSettings ini(QString::fromStdString(file), QSettings::IniFormat);
  // An absent file or key gives an empty name, and TemplatesChanged then shows the file name
  // instead.
  return ini.value("About/Name").toString().toStdString();
}
}  // namespace

TForm1::TForm1(TFrameForm& frame, QWidget* parent) : TWorkspaceForm(parent), frame_(frame) {
  setObjectName("Form1");
  // Closing does not delete the form; closeEvent hands it to the frame through WorkspaceClosed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(true);
  setWindowIcon(TWorkspaceModel::TypeIcon("MP3"));
  resize(900, 560);

  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  panel1_->setFixedWidth(280);
  auto* p1 = new QVBoxLayout(panel1_);
  p1->setContentsMargins(0, 0, 0, 0);
  h->addWidget(panel1_);
  panel2_ = new TStrip(this, this);
  panel2_->setObjectName("Panel2");
  auto* p2 = new QVBoxLayout(panel2_);
  p2->setContentsMargins(0, 0, 0, 0);
  label1_ = new QLabel(panel2_);
  label1_->setObjectName("Label1");
  label1_->setAlignment(Qt::AlignCenter);
  p2->addWidget(label1_);
  h->addWidget(panel2_);

  listStack_ = new QStackedWidget(this);
  listStack_->setObjectName("ListStack");
  model_ = new TWorkspaceModel(ws_, this);
  listView2_ = new QTreeView(listStack_);
  listView2_->setObjectName("ListView2");
  listView2_->setModel(model_);
  listView2_->setRootIsDecorated(false);
  listView2_->setUniformRowHeights(true);
  listView2_->setItemsExpandable(false);
  listView2_->setAllColumnsShowFocus(true);
  listView2_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView2_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView2_->setDragDropMode(QAbstractItemView::DragDrop);
  listView2_->setDefaultDropAction(Qt::CopyAction);
  listView2_->setDragEnabled(true);
  listView2_->setAcceptDrops(true);
  listView2_->setDropIndicatorShown(true);
  listView2_->setContextMenuPolicy(Qt::CustomContextMenu);
  listView2_->setItemDelegate(new TGridDelegate(listView2_));
  listView2_->setStyleSheet("QTreeView::item { height: 20px; }");
  QHeaderView* header = listView2_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setSectionsMovable(false);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  header->setStretchLastSection(false);
  iconView_ = new QListView(listStack_);
  iconView_->setObjectName("ListView2Icons");
  iconView_->setModel(model_);
  // The icon view takes the tree's selection model, so a selection made in either view is the same
  // selection, and the one selectionChanged connection below covers both views.
  iconView_->setSelectionModel(listView2_->selectionModel());
  iconView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  iconView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  iconView_->setDragDropMode(QAbstractItemView::DragDrop);
  iconView_->setDefaultDropAction(Qt::CopyAction);
  iconView_->setMovement(QListView::Snap);
  iconView_->setContextMenuPolicy(Qt::CustomContextMenu);
  iconView_->setUniformItemSizes(true);
  listStack_->addWidget(listView2_);
  listStack_->addWidget(iconView_);
  h->addWidget(listStack_, 1);

  // The type-to-find popup floats over the list stack, hidden until FindKey shows it and EndFind
  // hides it.
  panel3_ = new QLabel(listStack_);
  panel3_->setObjectName("Panel3");
  panel3_->setAutoFillBackground(true);
  panel3_->setBackgroundRole(QPalette::ToolTipBase);
  panel3_->setForegroundRole(QPalette::ToolTipText);
  panel3_->setFrameShape(QFrame::Box);
  panel3_->hide();

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setSingleShot(true);
  // Single shot and restarted by every accepted key, so the search text is dropped one second
  // after the last key.
  timer1_->setInterval(1000);
  connect(timer1_, &QTimer::timeout, this, &TForm1::EndFind);
  statusTimer_ = new QTimer(this);
  statusTimer_->setSingleShot(true);
  // The deferred status refresh: StatusChangedByWorkspace starts it when a refresh is due too soon
  // after the last one.
  statusTimer_->setInterval(50);
  connect(statusTimer_, &QTimer::timeout, this, [this] {
    RefreshStatusGroup();
    statusClock_.start();
  });

  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listView2_),
                                  static_cast<QAbstractItemView*>(iconView_)}) {
    // The filter sends plain key presses on either view to FindKey before the view's own keyboard
    // handling sees them.
    view->installEventFilter(this);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
      // A right click on empty space opens no menu; PreparePopup first shows only the entries that
      // fit the current rows.
      if (!view->indexAt(pos).isValid()) return;
      PreparePopup();
      popupMenu1_->popup(view->viewport()->mapToGlobal(pos));
    });
    connect(view, &QAbstractItemView::clicked, this, [this] { ListClicked(false); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { ListClicked(true); });
  }
  connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
    // The workspace handles the click on a column, and the header's sort indicator is then set
    // from its sort state.
    ws_.HeaderClick(section);
    UpdateSortIndicator();
  });
  connect(header, &QWidget::customContextMenuRequested, this,
          [this, header](const QPoint& pos) { ShowColumnChooser(header->mapToGlobal(pos)); });
  connect(listView2_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::ViewSelectionChanged);
  connect(model_, &TWorkspaceModel::HighlightMayHaveChanged, this,
          &TForm1::SyncSelectionFromWorkspace);
  connect(model_, &TWorkspaceModel::HighlightRangeMayHaveChanged, this,
          &TForm1::SyncSelectionRange);
  connect(model_, &TWorkspaceModel::WorkspaceStatusChanged, this,
          &TForm1::StatusChangedByWorkspace);
  connect(model_, &TWorkspaceModel::ColumnsRebuilt, this, &TForm1::ResizeColumns);
  connect(model_, &TWorkspaceModel::Suspended, this, [this](bool on) {
    // While the model reports itself suspended, neither view repaints, so bulk row changes draw
    // once at the end.
    listView2_->setUpdatesEnabled(!on);
    iconView_->setUpdatesEnabled(!on);
  });
  // The model reports internal row moves and dropped external files through these callbacks, which
  // run the same code as the menu commands.
  model_->RowsDropped = [this](int target) { MoveRows(target); };
  model_->FilesDropped = [this](const QStringList& paths) { DropFiles(paths); };

  ws_.CurrentItemFits = [this](const std::string& text) {
    // exBar_ does not exist yet during construction, so 280 is used then. The room is the bar
    // width minus 80, for example 280 − 80 = 200 px for the workspace's current-item text.
    const int room = (exBar_ ? exBar_->width() : 280) - 80;
    return fontMetrics().horizontalAdvance(QString::fromStdString(text)) <= room;
  };

  // Order matters: the shell verb menus insert into the popup that BuildPopupMenu creates, and
  // ApplyFrameSettings and LoadState look up actions these calls made.
  BuildMenus();
  BuildPopupMenu();
  BuildShellVerbMenus();
  exBar_ = new TExBar(panel1_);
  p1->addWidget(exBar_);
  connect(exBar_, &TExBar::LinkClicked, this, &TForm1::LinkClicked);
  BuildActionBar();
  ApplyFrameSettings();
  LoadState();
  ws_.UpdateStatus(2, "ignore", "ignore");
  // Context 1 shows the three add-files links that an empty list offers.
  SetTaskContext(1);
}

TForm1::~TForm1() {
  // The active workspace pointer is cleared so nothing refers to these rows once the form is gone.
  if (ActiveWorkspace() == &ws_) SetActiveWorkspace(nullptr);
  // The views go before the model they show, and the model before the rows it
  // observes (the rows are a member, gone before the children would be deleted).
  delete listView2_;
  delete iconView_;
  delete model_;
  model_ = nullptr;
}

// Every action, and every submenu's menuAction, is a descendant of the form with a unique object
// name, so this recursive search finds it; an unknown name gives null.
QAction* TForm1::Action(const char* name) const { return findChild<QAction*>(name); }

QList<QMenu*> TForm1::MergedMenus() const {
  QList<QMenu*> menus{file1_, edit1_, view1_, tools1_};
  // The Output menu joins the merged menus only while TemplatesChanged keeps it visible, that is
  // while templates were used.
  if (output_->menuAction()->isVisible()) menus << output_;
  return menus;
}

void TForm1::Activated() { SetActiveWorkspace(&ws_); }

TSkinTargets TForm1::SkinTargets() {
  TSkinTargets t;
  t.actionBar = exBar_;
  t.list = listView2_;
  t.otherViews = {iconView_};
  // The bar's progress bar is the one AddProgress placed in the status group.
  if (statusGroup_) t.progress = statusGroup_->findChild<QProgressBar*>();
  t.setGroupPictures = [this](const QPixmap*, const QPixmap* icon) {
    // The skin's group icon heads the first group.
    if (!icon || !statusGroup_) return;
    // The status group is the first group, and its header button is named GroupHeader by
    // TExBarGroup.
    if (auto* header = statusGroup_->findChild<QToolButton*>("GroupHeader"))
      header->setIcon(QIcon(*icon));
  };
  return t;
}

void TForm1::LanguageApplied() {
  // Captions, columns and the action bar are rebuilt so every text takes the new language;
  // rebuilding the bar also drops the details group.
  ws_.ApplyColumnCaptions();
  ws_.RebuildColumns();
  BuildActionBar();
  // Idle, unless this workspace's own action is running (its busy state stays).
  if (!inCommand_ && !ws_.AbortCommandVisible())
    ws_.UpdateStatus(ActionRunning() ? 2 : 0, "ignore", "ignore");
  RefreshStatusGroup();
}

// ---- menus -------------------------------------------------------------------

void TForm1::BuildMenus() {
  // Actions are parented to the form and named, which is what Action() relies on to find them
  // later.
  auto act = [this](QMenu* menu, const char* name, const char* caption, const char* keys = nullptr) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    if (keys) a->setShortcut(QKeySequence(keys));
    menu->addAction(a);
    return a;
  };
  auto sub = [](QMenu* menu, const char* name, const char* caption) {
    QMenu* m = menu->addMenu(caption);
    m->setObjectName(name);
    return m;
  };
  file1_ = new QMenu("&File", this);
  file1_->setObjectName("File1");
  QMenu* n = sub(file1_, "New1", "New");
  connect(act(n, "MediaWorkspace1", "Media Workspace", "Ctrl+M"), &QAction::triggered, this,
          [this] { frame_.NewMediaWorkspace(); });
  file1_->addSeparator();
  connect(act(file1_, "ClearWindow1", "Clear Window"), &QAction::triggered, this,
          &TForm1::ClearWindow);
  file1_->addSeparator();
  connect(act(file1_, "Searchforfiles1", "Add files by folder", "Ctrl+F"), &QAction::triggered,
          this, &TForm1::AddFilesByFolder);
  connect(act(file1_, "Addfilesbyplaylist1", "Add files by playlist", "Ctrl+P"),
          &QAction::triggered, this, &TForm1::AddFilesByPlaylist);
  connect(act(file1_, "Addfilesbydialog1", "Add files by dialog", "Ctrl+D"), &QAction::triggered,
          this, &TForm1::AddFilesByDialog);
  file1_->addSeparator();
  connect(act(file1_, "Exit1", "Exit"), &QAction::triggered, this, [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
  });

  edit1_ = new QMenu("&Edit", this);
  edit1_->setObjectName("Edit1");
  QAction* abort = act(edit1_, "CancelcurrentAction1", "Abort current Action");
  // Hidden until StatusChangedByWorkspace finds the workspace's abort command visible.
  abort->setVisible(false);
  connect(abort, &QAction::triggered, this, [this] { ws_.RequestAbort(); });
  QMenu* selection = sub(edit1_, "Selection1", "Selection");
  // Selection here means the rows' checked state, changed with SelectAll; Mark below means the
  // highlight, changed with MarkAll.
  connect(act(selection, "Selectall1", "Select all", "Ctrl+Alt+A"), &QAction::triggered, this,
          [this] { SelectAll(1); });
  connect(act(selection, "Selectnone1", "Select none", "Ctrl+Alt+N"), &QAction::triggered, this,
          [this] { SelectAll(0); });
  connect(act(selection, "Invertselection1", "Invert selection", "Ctrl+Alt+I"),
          &QAction::triggered, this, [this] { SelectAll(2); });
  QMenu* mark = sub(edit1_, "Mark1", "Mark");
  connect(act(mark, "Markall1", "Mark all", "Ctrl+A"), &QAction::triggered, this,
          [this] { MarkAll(1); });
  connect(act(mark, "Marknone1", "Mark none", "Ctrl+N"), &QAction::triggered, this,
          [this] { MarkAll(0); });
  connect(act(mark, "Invertmark1", "Invert mark", "Ctrl+I"), &QAction::triggered, this,
          [this] { MarkAll(2); });
  mark->addSeparator();
  connect(act(mark, "Selectmarkeditems1", "Select marked items"), &QAction::triggered, this,
          [this] { SelectMarked(true); });
  connect(act(mark, "Unselectmarkeditems1", "Unselect marked items"), &QAction::triggered, this,
          [this] { SelectMarked(false); });
  QMenu* remove = sub(edit1_, "Remove1", "Remove");
  connect(act(remove, "Allitems2", "All items", "Ctrl+Del"), &QAction::triggered, this,
          [this] { RemoveRows(TItemSet::All); });
  connect(act(remove, "Markeditems1", "Marked items"), &QAction::triggered, this,
          [this] { RemoveRows(TItemSet::Marked); });
  connect(act(remove, "Selecteditems2", "Selected items"), &QAction::triggered, this,
          [this] { RemoveRows(TItemSet::Selected); });
  connect(act(remove, "Unselecteditems1", "Unselected items"), &QAction::triggered, this,
          [this] { RemoveRows(TItemSet::Unselected); });
  edit1_->addSeparator();
  connect(act(edit1_, "Search1", "Search", "Ctrl+Alt+S"), &QAction::triggered, this, [] {
    if (TForm7* f = SearchWindow()) {
      f->show();
      f->raise();
      f->activateWindow();
    }
  });
  connect(act(edit1_, "Searchagain1", "Search again", "Ctrl+S"), &QAction::triggered, this, [] {
    if (TForm7* f = SearchWindow()) f->SearchAgainCommand();
  });
  // A row the search window found in this workspace is scrolled into view.
  if (TForm7* f = SearchWindow())
    connect(f, &TForm7::RowFound, this, [this](TWorkspace* w, int row) {
      if (w != &ws_) return;
      SyncSelectionFromWorkspace();
      CurrentView()->scrollTo(model_->index(row, 0));
    });

  view1_ = new QMenu("&View", this);
  view1_->setObjectName("View1");
  // The four view-style entries form an exclusive group in the order of SetViewStyle's style
  // numbers 0 to 3, with Details checked at first.
  viewGroup1_ = new QActionGroup(this);
  const char* styleNames[4] = {"LargeIcons1", "SmallIcons2", "List2", "Details2"};
  const char* styleCaptions[4] = {"Large Icons", "Small Icons", "List", "Details"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = act(view1_, styleNames[i], styleCaptions[i]);
    a->setCheckable(true);
    a->setChecked(i == 3);
    viewGroup1_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
  }
  view1_->addSeparator();
  QAction* log = act(view1_, "Logwindow1", "Log window");
  log->setCheckable(true);
  connect(log, &QAction::triggered, this, [this](bool on) {
    // The frame's log panel is toggled only when its state differs from the entry, so the two stay
    // in step.
    if (on != frame_.LogShown()) frame_.ToggleLogPanel();
  });
  QAction* player = act(view1_, "Player1", "Player");
  player->setCheckable(true);
  player->setEnabled(false);
  QAction* bar = act(view1_, "ActionBar1", "ActionBar");
  bar->setCheckable(true);
  bar->setChecked(true);
  connect(bar, &QAction::triggered, this, &TForm1::SetActionBarShown);

  tools1_ = new QMenu("&Tools", this);
  tools1_->setObjectName("Tools1");
  // The control centre, tag editor, CD database and script windows come with
  // later parts of the program: their entries are there and stay disabled.
  act(tools1_, "Filter1", "Filters", "F3")->setEnabled(false);
  act(tools1_, "Output1", "Output", "F4")->setEnabled(false);
  act(tools1_, "Statistics1", "Statistics", "F5")->setEnabled(false);
  act(tools1_, "TagEditor1", "TagEditor", "F6")->setEnabled(false);
  act(tools1_, "Actions1", "Actions", "F7")->setEnabled(false);
  act(tools1_, "FreeDBQuery1", "FreeDB Query", "F8")->setEnabled(false);
  tools1_->addSeparator();
  act(tools1_, "Settings1", "Settings", "F2")->setEnabled(false);
  act(tools1_, "ScriptEngine1", "ScriptEngine")->setEnabled(false);

  output_ = new QMenu("&Output", this);
  output_->setObjectName("Output2");
  // Hidden until TemplatesChanged finds at least one template in the last-used list.
  output_->menuAction()->setVisible(false);
}

void TForm1::BuildPopupMenu() {
  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  struct TSetMenu {
    const char* name;
    const char* caption;
    TItemSet set;
    int n;
  };
  // The number n suffixes each entry's object name so the four submenus stay apart, for example
  // Copytofolder2 belongs to Marked Items.
  const TSetMenu sets[4] = {{"AllItems1", "All Items", TItemSet::All, 1},
                            {"MarkedItems1", "Marked Items", TItemSet::Marked, 2},
                            {"SelectedItems1", "Selected Items", TItemSet::Selected, 3},
                            {"UnselectedItems1", "Unselected Items", TItemSet::Unselected, 4}};
  for (const TSetMenu& s : sets) {
    QMenu* m = popupMenu1_->addMenu(s.caption);
    m->setObjectName(s.name);
    // The submenu's action is named with Item so PreparePopup can hide the whole submenu.
    m->menuAction()->setObjectName(QString(s.name) + "Item");
    // The lambda captures the loop's s and m by reference and runs only inside this iteration.
    auto add = [&](const char* base, const char* caption) {
      auto* a = new QAction(caption, this);
      a->setObjectName(QString("%1%2").arg(base).arg(s.n));
      m->addAction(a);
      return a;
    };
    add("SendtoTagEditor", "Send to TagEditor")->setEnabled(false);
    // The set is copied so each connected handler keeps its own submenu's set.
    const TItemSet set = s.set;
    connect(add("Copytofolder", "Copy to folder"), &QAction::triggered, this,
            [this, set] { CopyToFolder(set); });
    add("CopyID3v1toID3v2", "Copy ID3v1 to ID3v2")->setEnabled(false);
    add("CopyID3v2toID3v1", "Copy ID3v2 to ID3v1")->setEnabled(false);
    m->addSeparator();
    connect(add("Removeitems", "Remove"), &QAction::triggered, this, [this, set] { RemoveRows(set); });
    connect(add("Delete", "Delete"), &QAction::triggered, this, [this, set] { DeleteFiles(set); });
  }
  popupMenu1_->addSeparator();
  QMenu* style = popupMenu1_->addMenu("View style");
  style->setObjectName("Viewstyle1");
  viewGroup2_ = new QActionGroup(this);
  const char* names[4] = {"Icons1", "SmallIcons1", "List1", "Details1"};
  const char* captions[4] = {"Large Icons", "Small Icons", "List", "Details"};
  for (int i = 0; i < 4; ++i) {
    auto* a = new QAction(captions[i], this);
    a->setObjectName(names[i]);
    a->setCheckable(true);
    a->setChecked(i == 3);
    viewGroup2_->addAction(a);
    style->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
  }
  QAction* sep = popupMenu1_->addSeparator();
  // The separator is named so PreparePopup can hide it together with Properties.
  sep->setObjectName("N5");
  auto* props = new QAction("Properties", this);
  props->setObjectName("Properties1");
  connect(props, &QAction::triggered, this, [this] {
    if (TForm5* f = PropertiesWindow()) f->ShowProperties(ws_);
  });
  popupMenu1_->addAction(props);

  popupMenu4_ = new QMenu(this);
  popupMenu4_->setObjectName("PopupMenu4");
}

void TForm1::BuildShellVerbMenus() {
  // One hidden submenu per media type with the desktop's applications for it;
  // each goes to the top, so the last type ends up first.
  const char* types[] = {"AAC", "APE", "ASF", "FLAC", "MP1", "MP2", "MP3", "MPC", "OGG", "VQF", "WMA", "CDA"};
  for (const char* type : types) {
    auto* m = new QMenu(QString("%1 File").arg(type), this);
    m->setObjectName(QString("x") + type);
    m->menuAction()->setObjectName(QString("x%1Item").arg(type));
    m->setIcon(TWorkspaceModel::TypeIcon(type));
    for (const TOpenWithApp& app : OpenWithApps(type)) {
      std::string name;
      for (char c : app.id)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name += c;
      auto* a = new QAction(QString::fromStdString(app.name), m);
      a->setObjectName(QString("%1_%2").arg(type, QString::fromStdString(name)));
      a->setToolTip(QString::fromStdString(app.command));
      QIcon icon = QIcon::fromTheme(QString::fromStdString(app.icon));
      if (!icon.isNull()) a->setIcon(icon);
      const std::string t = type, id = app.id;
      connect(a, &QAction::triggered, this, [this, t, id] { RunVerb(t, id); });
      m->addAction(a);
    }
    QAction* first = popupMenu1_->actions().isEmpty() ? nullptr : popupMenu1_->actions().first();
    // Inserting before the current first action puts each new type at the top, so CDA, the last
    // type, ends up first.
    popupMenu1_->insertMenu(first, m);
    // Every verb menu starts hidden; PreparePopup shows those of the marked rows' types.
    m->menuAction()->setVisible(false);
    verbMenus_.push_back(m);
  }
}

void TForm1::RunVerb(const std::string& type, const std::string& appId) {
  // Each marked row whose upper-cased file type equals the menu's type is opened with the chosen
  // application; other rows are skipped.
  for (int row : ws_.ItemsOf(TItemSet::Marked))
    if (AsciiUpperCase(ws_.GetField(row, fiFiletype)) == type) LaunchOpenWith(appId, ws_.FullPath(row));
}

void TForm1::PreparePopup() {
  for (QMenu* m : verbMenus_) m->menuAction()->setVisible(false);
  // Marked counts the highlighted rows, and Selected counts the checked rows.
  const int rows = ws_.RowCount();
  const int marked = ws_.CountOf(TItemSet::Marked);
  const int ticked = ws_.CountOf(TItemSet::Selected);
  Action("AllItems1Item")->setVisible(rows > 0);
  Action("MarkedItems1Item")->setVisible(marked > 0);
  Action("SelectedItems1Item")->setVisible(ticked > 0);
  // For example, with 10 rows and 3 checked, Unselected Items is shown; with no rows, all four set
  // submenus are hidden.
  Action("UnselectedItems1Item")->setVisible(rows - ticked > 0);
  for (int row : ws_.ItemsOf(TItemSet::Marked)) {
    const std::string type = AsciiUpperCase(ws_.GetField(row, fiFiletype));
    // Only types in the media list have a verb menu; other marked rows add none.
    if (!IsTypeInList("x." + type, MediaTypes))
      continue;
    if (QAction* a = Action(("x" + type + "Item").c_str())) a->setVisible(true);
  }
  Action("Properties1")->setVisible(marked > 0);
  Action("N5")->setVisible(marked > 0);
}

void TForm1::ShowColumnChooser(const QPoint& globalPos) {
  // The menu is rebuilt on each right click so it shows the columns' current state; each entry's
  // tooltip carries the column id.
  popupMenu4_->clear();
  for (const TColumnEntry& c : ws_.Columns()) {
    QAction* a = popupMenu4_->addAction(QString::fromStdString(c.caption));
    a->setCheckable(true);
    a->setChecked(c.shown);
    a->setToolTip(QString::number(c.id));
    const int id = c.id;
    connect(a, &QAction::triggered, this, [this, id] { ToggleColumn(id); });
  }
  popupMenu4_->popup(globalPos);
}

void TForm1::ToggleColumn(int columnId) {
  // The list is edited as a copy and written back whole through SetColumns, then the view's
  // columns are rebuilt.
  std::vector<TColumnEntry> columns = ws_.Columns();
  for (TColumnEntry& c : columns)
    if (c.id == columnId) {
      c.shown = !c.shown;
      // The columns list is the program's, kept with the frame's settings.
      frame_.Settings().columnShown[columnId] = c.shown;
    }
  ws_.SetColumns(columns);
  ws_.RebuildColumns();
  UpdateSortIndicator();
}

void TForm1::TemplatesChanged() {
  std::vector<std::string>& list = frame_.LastUsedTemplates;
  // The last-used list is cut in place to five entries, so the frame keeps the shorter list as
  // well.
  if (list.size() > 5) list.resize(5);
  output_->clear();
  for (const std::string& name : list) {
    std::string caption = IniName(templatespath() + name);
    QAction* a = output_->addAction(QString::fromStdString(caption.empty() ? name : caption));
    a->setIcon(BarIcon(4));
    // Templates run in the script window, which comes with a later part.
    a->setEnabled(false);
  }
  const bool visible = !list.empty();
  // MenusChanged is emitted only when the Output menu's visibility flips, because only then does
  // the merged menu list change.
  if (output_->menuAction()->isVisible() != visible) {
    output_->menuAction()->setVisible(visible);
    emit MenusChanged();
  }
}

// ---- settings and state --------------------------------------------------------

void TForm1::ApplyFrameSettings() {
  const TFrameSettings& s = frame_.Settings();
  // The columns list.
  std::vector<TColumnEntry> columns;
  for (int id : s.columnOrder) {
    TColumnEntry e;
    e.id = id;
    auto it = s.columnShown.find(id);
    // A column without a stored state is shown when its id is below 10011; for example 10010 is
    // shown and 10011 hidden.
    e.shown = it != s.columnShown.end() ? it->second : id < 10011;
    e.caption = LanguageText(ColumnCaptionText(id));
    columns.push_back(e);
  }
  bool changed = columns.size() != ws_.Columns().size();
  for (size_t i = 0; !changed && i < columns.size(); ++i)
    changed = columns[i].id != ws_.Columns()[i].id || columns[i].shown != ws_.Columns()[i].shown;
  // The columns are replaced only when order or shown flags differ and the order list has exactly
  // 19 ids; any other count leaves the current columns as they are.
  if (changed && columns.size() == 19) {
    ws_.SetColumns(columns);
    ws_.RebuildColumns();
  }
  // Ctrl+Del goes to the entry of "Remove" the setting names.
  const char* removeEntries[4] = {"Allitems2", "Markeditems1", "Selecteditems2", "Unselecteditems1"};
  for (int i = 0; i < 4; ++i)
    Action(removeEntries[i])->setShortcut(i == s.ctrlDelAction ? QKeySequence("Ctrl+Del") : QKeySequence());
  static_cast<TGridDelegate*>(listView2_->itemDelegate())->grid = s.Checked("CheckBox2");
  // The viewport is repainted so the grid setting shows at once.
  listView2_->viewport()->update();
}

void TForm1::LoadState() {
  // The state is reset first, so keys absent from the settings file take the defaults.
  viewState_ = TWorkspaceViewState();
  SettingsPass(SettingsFileName(), [this](TXMLConfig& config) {
    LoadWorkspaceState(config, SettingsPrefix(), ws_, viewState_, frame_.LastUsedTemplates);
  });
  // The "Log window" entry starts as the frame's panel is, so a new workspace
  // never hides a log the user is looking at.
  SetLogWindowChecked(frame_.LogShown());
  SetActionBarShown(true);
  frame_.TemplatesFollower = this;
  TemplatesChanged();
  int style = 3;
  // Details wins over the other flags: with both icons and details stored, the style is 3; with
  // none set, it stays 3.
  if (viewState_.icons) style = 0;
  else if (viewState_.smallIcons) style = 1;
  else if (viewState_.list) style = 2;
  if (viewState_.details) style = 3;
  SetViewStyle(style);
  ws_.RebuildColumns();
  UpdateSortIndicator();
}

void TForm1::SaveState() {
  // Inside an MDI area the subwindow holds the geometry and window state, so that is what is
  // saved.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QWidget* w = sub ? static_cast<QWidget*>(sub) : this;
  // Stored as 2 for maximized, 1 for minimized and 0 otherwise.
  viewState_.windowState = w->isMaximized() ? 2 : (w->isMinimized() ? 1 : 0);
  viewState_.top = w->y();
  viewState_.left = w->x();
  viewState_.width = w->width();
  viewState_.height = w->height();
  viewState_.icons = viewStyle_ == 0;
  viewState_.smallIcons = viewStyle_ == 1;
  viewState_.list = viewStyle_ == 2;
  viewState_.details = viewStyle_ == 3;
  viewState_.logWindow = Action("Logwindow1")->isChecked();
  viewState_.actionBar = ActionBarShown();
  const TFrameSettings& s = frame_.Settings();
  viewState_.fontName = s.fontName;
  viewState_.fontSize = s.fontSize;
  viewState_.fontStyle = s.fontStyle;
  SettingsPass(SettingsFileName(), [this](TXMLConfig& config) {
    SaveWorkspaceState(config, SettingsPrefix(), ws_, viewState_, frame_.LastUsedTemplates);
  });
  // The frame reads the log panel's state from the workspace key.
  frame_.Settings().logWindow = viewState_.logWindow;
  // Depending on a setting, the rows are also written to list.ini in the application folder.
  if (s.Checked("CheckBox3")) WriteListIni(ws_, apppath() + "list.ini");
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A running action of this window would outlive its rows: refuse, and ask it to stop.
  if (inCommand_ || (ActionRunning() && ws_.AbortCommandVisible())) {
    ws_.RequestAbort();
    event->ignore();
    return;
  }
  // Type-to-find is stopped and the state saved before the workspace stops being active.
  timer1_->stop();
  SaveState();
  if (ActiveWorkspace() == &ws_) SetActiveWorkspace(nullptr);
  event->accept();
  frame_.WorkspaceClosed(this);
}

void TForm1::SetLogWindowChecked(bool on) { Action("Logwindow1")->setChecked(on); }
void TForm1::SetPlayerChecked(bool on) { Action("Player1")->setChecked(on); }

void TForm1::SetActionBarShown(bool on) {
  panel1_->setVisible(on);
  Action("ActionBar1")->setChecked(on);
  // Left and right arrows in place of the symbol font's "3" and "4".
  label1_->setText(QString::fromUtf8(on ? "\u25C2" : "\u25B8"));
}

// isHidden is used rather than isVisible, so the answer is true before the window itself is shown
// as long as the panel was not hidden.
bool TForm1::ActionBarShown() const { return !panel1_->isHidden(); }

void TForm1::SetViewStyle(int style) {
  // Any value outside 0 to 3 falls back to Details.
  if (style < 0 || style > 3) style = 3;
  viewStyle_ = style;
  viewGroup1_->actions()[style]->setChecked(true);
  viewGroup2_->actions()[style]->setChecked(true);
  if (style == 3) {
    listStack_->setCurrentWidget(listView2_);
  } else {
    // Styles 0 and 1 are icon mode laid out left to right; style 2 is list mode laid out top to
    // bottom without a grid.
    iconView_->setViewMode(style == 2 ? QListView::ListMode : QListView::IconMode);
    iconView_->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    iconView_->setWrapping(true);
    iconView_->setResizeMode(QListView::Adjust);
    const int size = style == 0 ? 32 : 16;
    iconView_->setIconSize(QSize(size, size));
    // Large icons use a 110×72 cell with wrapped text; small icons use 200×22 cells; the list
    // style sets no grid.
    iconView_->setGridSize(style == 0 ? QSize(110, 72) : (style == 1 ? QSize(200, 22) : QSize()));
    iconView_->setWordWrap(style == 0);
    listStack_->setCurrentWidget(iconView_);
  }
}

QAbstractItemView* TForm1::CurrentView() const {
  return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(listView2_)
                         : static_cast<QAbstractItemView*>(iconView_);
}

void TForm1::ResizeColumns() {
  QHeaderView* header = listView2_->header();
  // Without columns there is no section 0 to fix.
  if (model_->columnCount() == 0) return;
  // The first column is fixed at 300 px; the others fit their contents and can still be dragged.
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->resizeSection(0, 300);
  for (int c = 1; c < model_->columnCount(); ++c) {
    header->setSectionResizeMode(c, QHeaderView::Interactive);
    listView2_->resizeColumnToContents(c);
  }
  UpdateSortIndicator();
}

void TForm1::UpdateSortIndicator() {
  QHeaderView* header = listView2_->header();
  header->setSortIndicatorShown(ws_.SortActive());
  if (ws_.SortActive())
    header->setSortIndicator(ws_.SortColumn(),
                             ws_.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---- highlight --------------------------------------------------------------------

void TForm1::SyncSelectionFromWorkspace() {
  if (syncing_) return;
  syncing_ = true;
  QItemSelection selection;
  // The smaller of the two row counts is used, so a model that lags behind the workspace is never
  // indexed past its end.
  const int n = std::min(ws_.RowCount(), model_->rowCount());
  const int lastColumn = model_->columnCount() - 1;
  int row = 0;
  // Consecutive highlighted rows are joined into one range; for example, highlights on rows 2, 3,
  // 4 and 7 give ranges 2–4 and 7–7. One ClearAndSelect then replaces the whole selection.
  while (row < n) {
    if (!ws_.Highlighted(row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < n && ws_.Highlighted(last + 1)) ++last;
    selection.select(model_->index(row, 0), model_->index(last, lastColumn));
    row = last + 1;
  }
  // syncing_ is still set here, so the selectionChanged this causes is not written back to the
  // workspace.
  listView2_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
}

void TForm1::SyncSelectionRange(int first, int last) {
  if (syncing_) return;
  // Large ranges (mark all, invert) are rebuilt as runs in one step.
  if (last - first > 256) return SyncSelectionFromWorkspace();
  QItemSelectionModel* sel = listView2_->selectionModel();
  const int lastColumn = model_->columnCount() - 1;
  // The range is clamped to rows both the workspace and the model have; a first below 0 starts at
  // 0.
  last = std::min({last, ws_.RowCount() - 1, model_->rowCount() - 1});
  QItemSelection on, off;
  for (int row = std::max(first, 0); row <= last; ++row) {
    const bool want = ws_.Highlighted(row);
    // Rows whose selection already matches the highlight are skipped, so unchanged ranges cause no
    // selection signal.
    if (want == sel->isRowSelected(row, {})) continue;
    (want ? on : off).select(model_->index(row, 0), model_->index(row, lastColumn));
  }
  if (on.isEmpty() && off.isEmpty()) return;
  syncing_ = true;
  // Deselection goes before selection, and both run under syncing_ so ViewSelectionChanged ignores
  // them.
  if (!off.isEmpty()) sel->select(off, QItemSelectionModel::Deselect);
  if (!on.isEmpty()) sel->select(on, QItemSelectionModel::Select);
  syncing_ = false;
}

void TForm1::ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (syncing_) return;
  syncing_ = true;
  // The view's selection is the list's highlight; only the changed rows are visited.
  QItemSelectionModel* sel = listView2_->selectionModel();
  const int n = std::min(ws_.RowCount(), model_->rowCount());
  for (const QItemSelectionRange& range : deselected)
    for (int row = range.top(); row <= range.bottom() && row < n; ++row)
      if (ws_.Highlighted(row) && !sel->isRowSelected(row, {})) ws_.SetHighlighted(row, false);
  for (const QItemSelectionRange& range : selected)
    for (int row = range.top(); row <= range.bottom() && row < n; ++row)
      if (!ws_.Highlighted(row)) ws_.SetHighlighted(row, true);
  syncing_ = false;
  // The status is refreshed with the same call the constructor and the other highlight changes
  // use.
  ws_.UpdateStatus(2, "ignore", "ignore");
}

// ---- status and action bar ---------------------------------------------------------

void TForm1::ShowAbort(bool on) { ws_.ShowAbortCommand(on); }

void TForm1::StatusChangedByWorkspace() {
  // The Abort menu entry follows the workspace's abort command.
  Action("CancelcurrentAction1")->setVisible(ws_.AbortCommandVisible());
  // An emptied list always returns the tasks to the add-files links.
  if (ws_.RowCount() == 0 && taskContext_ != 1) SetTaskContext(1);
  // A long action changes the status for every file; the bar is redrawn at most
  // every 50 ms while it runs, and at once when it is idle.
  if (!ActionRunning() || !statusClock_.isValid() || statusClock_.elapsed() >= 50) {
    statusTimer_->stop();
    RefreshStatusGroup();
    statusClock_.start();
  } else if (!statusTimer_->isActive()) {
    statusTimer_->start();
  }
}

void TForm1::RefreshStatusGroup() {
  if (!statusGroup_) return;
  const TStatusGroup& s = ws_.Status();
  // Indexes 0 to 5 are the six text lines BuildActionBar adds first to the status group, and the
  // progress bar follows them.
  for (int i = 0; i < 6; ++i) statusGroup_->SetItemText(i, QString::fromStdString(s.entry[i]));
  statusGroup_->SetProgress(s.progress);
}

void TForm1::BuildActionBar() {
  // Clear deletes every group, so the pointers to the details and places groups are reset. The
  // status and tasks pointers are assigned again below.
  exBar_->Clear();
  detailsGroup_ = nullptr;
  placesGroup_ = nullptr;
  statusGroup_ = exBar_->AddGroup(LT(18), QIcon::fromTheme("dialog-information"), true);
  // The item counts may take two lines; the current item is cut to fit.
  for (int i = 0; i < 6; ++i) statusGroup_->AddText(QString(), false, i == 2);
  statusGroup_->AddProgress();
  tasksGroup_ = exBar_->AddGroup(LT(3), QIcon::fromTheme("system-run"), true);
  placeLinks_.clear();
  const TFrameSettings& s = frame_.Settings();
  if (!s.placesHiddenAtStart) {
    placesGroup_ = exBar_->AddGroup(LT(9), QIcon::fromTheme("folder"), true);
    if (s.Checked("FlatCheckBox2")) {
      // The machine's mounted file systems in place of drive letters.
      int id = 100;
      for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (id > 125) break;
        if (!v.isValid() || !v.isReady()) continue;
        const QString fs = QString::fromUtf8(v.fileSystemType());
        // Pseudo and memory file systems are skipped unless mounted at the root.
        if (fs == "tmpfs" || fs == "devtmpfs" || fs == "overlay" || fs == "squashfs" ||
            fs == "proc" || fs == "sysfs" || fs.startsWith("fuse."))
          if (v.rootPath() != "/") continue;
        QString name = v.displayName();
        // A volume whose name is empty or equal to its path is shown by its path, otherwise as
        // "name (path)".
        if (name.isEmpty() || name == v.rootPath()) name = v.rootPath();
        else name = QString("%1 (%2)").arg(name, v.rootPath());
        placesGroup_->AddLink(LT(10) + " " + name, BarIcon(23), id);
        placeLinks_.push_back({id, v.rootPath().toStdString()});
        ++id;
      }
      // The user's home and standard folders.
      int uid = 900;
      for (auto loc : {QStandardPaths::HomeLocation, QStandardPaths::MusicLocation,
                       QStandardPaths::DesktopLocation, QStandardPaths::DownloadLocation}) {
        const QString path = QStandardPaths::writableLocation(loc);
        if (path.isEmpty() || !QDir(path).exists()) continue;
        bool dup = false;
        for (const auto& p : placeLinks_) dup |= p.second == path.toStdString();
        if (dup) continue;
        placesGroup_->AddLink(QStandardPaths::displayName(loc), BarIcon(24), uid);
        placeLinks_.push_back({uid++, path.toStdString()});
      }
    }
    for (size_t n = 0; n < s.places.size(); ++n) {
      // User places get ids 1000 + n, so they never meet the volume or standard-folder ids;
      // LinkClicked finds them all through placeLinks_.
      const int id = 1000 + static_cast<int>(n);
      placesGroup_->AddLink(QString::fromStdString(s.places[n].caption), BarIcon(24), id);
      placeLinks_.push_back({id, s.places[n].path});
    }
    // The spacer separates the listed places from the final link, and is added only when there are
    // places.
    if (placesGroup_->ItemCount() > 0) placesGroup_->AddEmpty();
    placesGroup_->AddLink(LT(11), BarIcon(21), 15, false);
  }
  // The tasks group was recreated empty, so the current context's links are added again and the
  // new status lines are filled.
  SetTaskContext(taskContext_);
  RefreshStatusGroup();
}

void TForm1::SetTaskContext(int k) {
  taskContext_ = k;
  if (!tasksGroup_) return;
  // The links are rebuilt from scratch on every call, even when the context is unchanged.
  tasksGroup_->Clear();
  struct TLink {
    // Each entry is a language text index, a BarIcon index and a link id.
    int text, icon, id;
  };
  std::vector<TLink> links;
  // Contexts: 1 for an empty list, 2 to 5 after adding by folder, dialog, playlist or drop, and 6
  // and 7 for details of one or several marked rows.
  if (k == 1)
    links = {{0, 20, 1}, {1, 2, 2}, {2, 3, 3}};
  else if (k >= 2 && k <= 5)
    links = {{8, 4, 9}, {5, 5, 6}, {167, 7, 11}, {168, 17, 14}, {169, 17, 18}, {170, 17, 19}};
  else if (k == 6 || k == 7)
    links = {{167, 7, 12}, {168, 17, 13}, {169, 17, 16}, {170, 17, 17}};
  else
    links = {{4, 5, 5}, {5, 16, 6}, {6, 7, 7}, {7, 17, 8}, {8, 4, 9}};
  // Links to the tools of later parts of the program are shown disabled.
  for (const TLink& l : links)
    tasksGroup_->AddLink(LT(l.text), BarIcon(l.icon), l.id, l.id >= 1 && l.id <= 3);
}

void TForm1::LinkClicked(int id) {
  // Links do nothing while the program is busy.
  if (BusyNow()) return;
  if (id == 1) return AddFilesByFolder();
  if (id == 2) return AddFilesByPlaylist();
  if (id == 3) return AddFilesByDialog();
  // Any other id is looked up among the place links, and that folder is added at once with the
  // add-files options.
  for (const auto& [linkId, folder] : placeLinks_)
    if (linkId == id) {
      AddFolderNow(folder, true);
      return;
    }
  // The other links open tools that come with later parts of the program.
}

void TForm1::ShowSelectionDetails() {
  // The previous details group is removed and rebuilt from the current marked rows.
  ws_.UpdateStatus(2, "ignore", "ignore");
  if (detailsGroup_) {
    exBar_->RemoveGroup(detailsGroup_);
    detailsGroup_ = nullptr;
  }
  const std::vector<int> marked = ws_.ItemsOf(TItemSet::Marked);
  if (marked.empty()) {
    // With nothing marked, a details context falls back to the tasks after adding by folder.
    if (taskContext_ == 6 || taskContext_ == 7) SetTaskContext(2);
    return;
  }
  detailsGroup_ = exBar_->AddGroup(LT(61), QIcon::fromTheme("document-properties"), true);
  if (marked.size() == 1) {
    const int r = marked[0];
    const std::string caption = ws_.Caption(r);
    // A caption that is not a media type is shown as a directory entry, with its full path and the
    // folder type.
    if (!IsTypeInList(caption, MediaTypes)) {
      detailsGroup_->AddText(QString::fromStdString(ws_.FullPath(r)), true);
      detailsGroup_->AddText(QString::fromStdString(FileTypeFromExt("inode/directory")));
    } else {
      detailsGroup_->AddText(QString::fromStdString(caption), true);
      detailsGroup_->AddText(QString::fromStdString(FileTypeFromExt(ws_.GetField(r, fiFiletype))));
      detailsGroup_->AddEmpty();
      const std::string artist = ws_.GetField(r, fiArtist), title = ws_.GetField(r, fiTitle);
      std::string line;
      // For example, no artist and title "X" gives the language's unknown-artist text followed by
      // " - X"; with neither, the file size is shown instead.
      if (!artist.empty() && !title.empty()) line = artist + " - " + title;
      else if (!title.empty()) line = LanguageText(62) + " - " + title;
      else if (!artist.empty()) line = artist + " - " + LanguageText(63);
      else line = LanguageText(33) + ": " + ws_.GetField(r, fiFilesize);
      detailsGroup_->AddText(QString::fromStdString(line));
      detailsGroup_->AddText(QString::fromStdString(
          LanguageText(32) + ": " + MilliSecondsToString(TextToInt(ws_.GetField(r, fiLength)))));
      detailsGroup_->AddText(QString::fromStdString(LanguageText(37) + ": " + ws_.GetField(r, fiFiledate)));
      detailsGroup_->AddText(
          QString::fromStdString(LanguageText(34) + ": " + ws_.GetField(r, fiBitrate) + "kbps"));
      if (const std::string genre = ws_.GetField(r, fiGenre); !genre.empty())
        detailsGroup_->AddText(QString::fromStdString(LanguageText(36) + ": " + genre));
    }
    SetTaskContext(6);
    return;
  }
  std::string artist = ws_.GetField(marked[0], fiArtist);
  std::string type = ws_.GetField(marked[0], fiFiletype);
  bool artists = false, types = false;
  int64_t length = 0, size = 0;
  for (int r : marked) {
    // The flags turn on at the first row that differs from the first marked row, and then show the
    // mixed-artists or mixed-types text.
    if (!artists && ws_.GetField(r, fiArtist) != artist) artists = true;
    if (!types && ws_.GetField(r, fiFiletype) != type) types = true;
    // Lengths are summed in 64 bits and clamped to INT32_MAX before formatting, so a long total
    // shows as the largest value instead of wrapping.
    length += TextToInt(ws_.GetField(r, fiLength));
    size += FileSizeOf(ws_.FullPath(r));
  }
  detailsGroup_->AddText(QString::fromStdString(std::to_string(marked.size()) + " " + LanguageText(113)), true);
  detailsGroup_->AddText(QString::fromStdString(types ? LanguageText(152) : FileTypeFromExt(type)));
  detailsGroup_->AddEmpty();
  detailsGroup_->AddText(QString::fromStdString(artists ? LanguageText(151) : artist));
  detailsGroup_->AddText(QString::fromStdString(
      LanguageText(32) + ": " +
      MilliSecondsToString(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)))));
  detailsGroup_->AddText(QString::fromStdString(LanguageText(33) + ": " + BestSize(size)));
  SetTaskContext(7);
}

// ---- commands ------------------------------------------------------------------------

QString TForm1::ChooseFile(const QString& filter) {
  if (ChooseFileHook) return QString::fromStdString(ChooseFileHook(filter.toStdString()));
  return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
}

std::string TForm1::ChooseFolder() {
  if (ChooseFolderHook) return ChooseFolderHook();
  return QFileDialog::getExistingDirectory(this).toStdString();
}

void TForm1::AddFolderNow(const std::string& folder, bool playSound) {
  // inCommand_ stays set while AddFolder runs, so closeEvent refuses to close and the language
  // switch leaves the status alone.
  inCommand_ = true;
  AddFolder(ws_, folder, frame_.AddFilesWindow()->Options(), playSound);
  inCommand_ = false;
}

void TForm1::AddFilesByFolder() {
  if (BusyNow()) return;
  // A cancelled add-files dialog adds nothing and leaves the task context as it was.
  if (!frame_.AddFilesWindow()->Execute()) return;
  AddFolderNow(frame_.AddFilesWindow()->ChosenFolder(), true);
  SetTaskContext(2);
}

void TForm1::AddFilesByDialog() {
  if (BusyNow()) return;
  // Abort is shown while the dialog is open and taken away again when it is cancelled.
  ShowAbort(true);
  const QString file = ChooseFile(
      "All supported Mediatypes (*.aac *.ape *.flac *.mp1 *.mp2 *.mp3 *.mpc *.ogg *.vqf *.wma)");
  if (file.isEmpty()) {
    ShowAbort(false);
    return;
  }
  inCommand_ = true;
  AddFileByDialog(ws_, file.toStdString());
  inCommand_ = false;
  // After the read: its status updates on the still empty list would reset the context.
  SetTaskContext(3);
  ShowAbort(false);
}

void TForm1::AddFilesByPlaylist() {
  const QString file = ChooseFile(
      "All Playlist Formats (*.pls *.m3u *.wpl *.fpl);;Playlists (*.pls);;Winamp Playlists "
      "(*.m3u);;Windows-Media Playlists (*.wpl);;foobar2000 playlist files (*.fpl)");
  if (file.isEmpty()) return;
  inCommand_ = true;
  ImportPlaylist(ws_, file.toStdString());
  inCommand_ = false;
  // The tasks switch to the after-playlist context once the import is done.
  SetTaskContext(4);
}

void TForm1::DropFiles(const QStringList& paths) {
  std::vector<std::string> items;
  // The paths are copied before the busy check, and nothing is added while busy.
  for (const QString& p : paths) items.push_back(p.toStdString());
  if (BusyNow()) return;
  inCommand_ = true;
  qln::DropFiles(ws_, items, frame_.AddFilesWindow()->Options());
  inCommand_ = false;
  SetTaskContext(5);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  if (!paths.isEmpty()) DropFiles(paths);
}

void TForm1::ClearWindow() {
  if (BusyNow()) return;
  ws_.ClearRows();
  // Queued editor rows and pending files go too, so nothing refers to the cleared rows. Progress
  // is reset, and events are processed so the empty list shows at once.
  editorQueue_.clear();
  ws_.PendingFiles.clear();
  ShowProgress(ws_, 0);
  ws_.UpdateStatus(2, "ignore", "ignore");
  QCoreApplication::processEvents();
}

void TForm1::RemoveRows(TItemSet set) {
  inCommand_ = true;
  ws_.RemoveRows(set);
  inCommand_ = false;
  // Row indexes changed, so the view selection and the details are rebuilt from the workspace.
  SyncSelectionFromWorkspace();
  ShowSelectionDetails();
}

void TForm1::DeleteFiles(TItemSet set) {
  inCommand_ = true;
  // The removals happen between BeginUpdate and EndUpdate.
  ws_.BeginUpdate();
  int row = 0;
  // A removed row lets the next one move into the same index, so the index grows only on rows
  // outside the set or on failure. For example, with rows 0 to 2 in the set and row 1 failing: 0
  // goes, the old row 1 fails and is logged at index 0, and the old row 2 goes from index 1.
  while (row < ws_.RowCount()) {
    if (!ws_.InSet(row, set)) {
      ++row;
      continue;
    }
    const std::string path = ws_.FullPath(row);
    if (MoveToRecycleBin(path)) {
      ws_.RemoveRow(row);
      ws_.UpdateStatus(2, "ignore", "ignore");
      // Events are processed after each file so the list and status redraw during a long delete.
      QCoreApplication::processEvents();
    } else {
      AddLog(ReplaceAllFunc(LanguageText(200), "%s", path), LogError);
      ++row;
    }
  }
  ws_.EndUpdate();
  inCommand_ = false;
  SyncSelectionFromWorkspace();
  ShowSelectionDetails();
}

void TForm1::CopyToFolder(TItemSet set) {
  if (BusyNow() || ws_.RowCount() == 0) return;
  std::string target = ChooseFolder();
  if (target.empty()) return;
  // A trailing delimiter is added so each row's caption can be appended straight to the folder.
  target = IncludeTrailingPathDelimiter(target);
  inCommand_ = true;
  ShowAbort(true);
  SetActionStartTick(TickCount());
  ShowProgress(ws_, 0);
  ws_.UpdateStatus(1, "", "");
  // n is fixed at the start for the percentage, while the loop also checks the live count in case
  // rows go away during processEvents.
  const int n = ws_.RowCount();
  for (int i = 0; i < n && i < ws_.RowCount(); ++i) {
    // An abort leaves the loop at once, with progress and status reset and inCommand_ cleared.
    if (CheckAbort(ws_)) {
      ShowProgress(ws_, 0);
      ws_.UpdateStatus(0, "ignore", "ignore");
      inCommand_ = false;
      return;
    }
    if (ws_.InSet(i, set)) {
      const std::string from = ws_.FullPath(i);
      const std::string to = target + ws_.Caption(i);
      std::error_code ec;
      const bool existed = std::filesystem::exists(to, ec);
      // Never over an existing file; a copy that fails half-way is taken away again.
      bool ok = !existed && std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
      if (!ok) {
        // A file the failed copy created is removed. The log line fills %s1 with the source and
        // %s2 with the target.
        if (!existed && std::filesystem::exists(to)) std::filesystem::remove(to, ec);
        std::string msg = ReplaceAllFunc(LanguageText(131), "%s1", from);
        AddLog(ReplaceAllFunc(msg, "%s2", to), LogError);
      }
    }
    // Computed in 64 bits; for example, with n = 3 and i = 0 the bar shows 33.
    ShowProgress(ws_, static_cast<int>((static_cast<int64_t>(i) + 1) * 100 / n));
    ws_.UpdateStatus(1, "", ws_.Caption(i));
    QCoreApplication::processEvents();
  }
  PlayActionSound();
  ShowProgress(ws_, 0);
  ws_.UpdateStatus(0, "", "");
  ShowAbort(false);
  inCommand_ = false;
}

void TForm1::MarkAll(int mode) {
  // Mode 2 inverts the highlight, and 1 or 0 set it on or off for every row; the views and details
  // follow.
  if (mode == 2) ws_.InvertHighlighted();
  else ws_.SetAllHighlighted(mode == 1);
  SyncSelectionFromWorkspace();
  ShowSelectionDetails();
}

void TForm1::SelectAll(int mode) {
  // The same modes act on the checked state, which the views do not show as selection, so only the
  // details are rebuilt.
  if (mode == 2) ws_.InvertChecked();
  else ws_.SetAllChecked(mode == 1);
  ShowSelectionDetails();
}

void TForm1::SelectMarked(bool on) {
  // Each highlighted row gets the given checked state.
  for (int row : ws_.ItemsOf(TItemSet::Marked)) ws_.SetChecked(row, on);
  ShowSelectionDetails();
}

void TForm1::MoveRows(int target) {
  // The workspace moves the highlighted rows to the drop target, and the selection is rebuilt for
  // their new indexes.
  ws_.MoveHighlightedRows(target);
  SyncSelectionFromWorkspace();
}

void TForm1::ListClicked(bool doubleClick) {
  ShowSelectionDetails();
  const std::vector<int> marked = ws_.ItemsOf(TItemSet::Marked);
  if (marked.empty()) return;
  const TFrameSettings& s = frame_.Settings();
  // The click and double-click actions come from separate settings; 2 runs the first marked file
  // and 3 shows the properties window.
  const int action = doubleClick ? s.doubleClickAction : s.clickAction;
  // 1 (the tag editor) comes with a later part.
  if (action == 2) RunProgram(ws_.FullPath(marked[0]));
  if (action == 3)
    if (TForm5* f = PropertiesWindow()) f->ShowProperties(ws_);
}

// ---- type-to-find ---------------------------------------------------------------------

bool TForm1::FindKey(const QString& key) {
  // A single letter or digit is accepted, and a space only after the search text has begun;
  // anything else is left to the view.
  if (key.size() != 1) return false;
  const QChar c = key[0];
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const bool digit = c >= '0' && c <= '9';
  const bool space = c == ' ' && !findBuffer_.empty();
  if (!letter && !digit && !space) return false;
  // While busy, an accepted key is swallowed without searching.
  if (BusyNow()) return true;
  timer1_->start();
  // The buffer keeps lower-case characters, and the search compares upper-cased forms on both
  // sides. For example, typing "a" then "B" within a second searches for "AB".
  findBuffer_ += static_cast<char>(c.toLower().toLatin1());
  panel3_->setText(QString("   ") + QString::fromStdString(ReplaceAllFunc(LanguageText(166), "%s", findBuffer_)) +
                   "   ");
  panel3_->adjustSize();
  // The popup sits 10 px from the left and bottom edges of the list stack.
  panel3_->move(10, listStack_->height() - panel3_->height() - 10);
  panel3_->show();
  panel3_->raise();
  const std::string needle = UpperCaseUmlaut(findBuffer_);
  const int columns = ws_.VisibleColumnCount();
  // The first row from the top with a visible cell containing the text becomes the only
  // highlighted row, is scrolled into view and becomes current; with no hit the highlight stays as
  // it was.
  for (int row = 0; row < ws_.RowCount(); ++row) {
    bool hit = false;
    for (int col = 0; col < columns && !hit; ++col)
      hit = UpperCaseUmlaut(ws_.CellText(row, col)).find(needle) != std::string::npos;
    if (!hit) continue;
    ws_.SetAllHighlighted(false);
    ws_.SetHighlighted(row, true);
    SyncSelectionFromWorkspace();
    CurrentView()->scrollTo(model_->index(row, 0));
    listView2_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    ws_.UpdateStatus(2, "ignore", "ignore");
    break;
  }
  // The key is consumed even without a hit, so the view's own keyboard search does not also act on
  // it.
  return true;
}

void TForm1::EndFind() {
  timer1_->stop();
  // Clearing the buffer makes the next key start a new search; a space cannot start one.
  findBuffer_.clear();
  panel3_->hide();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == listView2_ || watched == iconView_)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Ctrl, Alt or Meta pass through so menu shortcuts still work; only keys FindKey
    // accepts are stopped.
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        FindKey(key->text()))
      return true;
  }
  return TWorkspaceForm::eventFilter(watched, event);
}

}  // namespace qln
