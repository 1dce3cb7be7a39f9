// The workspace window over real files: adding a folder through the add-by-folder
// window, rows, sorting, item sets, remove, delete to the trash, copy to a
// folder, type-to-find, view state and list.ini across a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QMimeData>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/action.h"
#include "common/language.h"
#include "common/log.h"
#include "guitest.h"
#include "settings/settingsprefix.h"
#include "settings/xmlconfig.h"
#include "workspace/gui/exbar.h"
#include "workspace/gui/form1.h"
#include "workspace/gui/form8.h"
#include "workspace/gui/workspacemodel.h"

namespace qln::test {
namespace {

namespace fs = std::filesystem;

// Reads the display text of column 0 for every model row, top to bottom, so the tests can compare
// the visible order of the list as plain strings. An empty model gives an empty vector.
std::vector<std::string> Captions(TForm1& w) {
  std::vector<std::string> out;
  QAbstractItemModel* m = w.Model();
  for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, 0).data().toString().toStdString());
  return out;
}

// Runs "Add files by folder" with `folder` typed into the window and "OK" pressed.
void AddByFolderWindow(TForm1& w, TForm8& form8, const std::string& folder) {
  // The answer is queued on form8 with a zero-delay timer before the window is opened, so it fires
  // from the event loop that runs inside AddFilesByFolder. The folder is captured by copy and the
  // window by reference.
  QTimer::singleShot(0, &form8, [&form8, folder] {
    form8.PathField()->setEditText(QString::fromStdString(folder));
    form8.OkClicked();
  });
  // The call returns only after OK has been handled, so the rows are already in the model when
  // this helper returns. Fill asserts on the row count right after it.
  w.AddFilesByFolder();
}

// Replaces the view's selection with the whole rows at the given indices. The workspace reads this
// selection back as its Marked set, so this is how the tests mark rows.
void Highlight(TForm1& w, std::initializer_list<int> rows) {
  QItemSelectionModel* sel = w.ListView2()->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(w.Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Returns the index of the first row whose caption equals `caption`, or -1 when no row matches.
// When captions repeat, only the earliest row counts.
int RowOf(TForm1& w, const std::string& caption) {
  auto c = Captions(w);
  auto it = std::find(c.begin(), c.end(), caption);
  return it == c.end() ? -1 : static_cast<int>(it - c.begin());
}

// Each test gets a fresh copy of the music fixtures in a temporary folder, a new frame and one
// empty media workspace. home and files are declared before t, so they are destroyed after the
// frame in any case.
class WorkspaceWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The music folder lies inside the temporary directory and ends in a slash, so file names can
    // be appended to it directly.
    music = files.Path() + "music/";
    CopyMusicFixtures(music);
    t = std::make_unique<TTestFrame>();
    // The workspace is cast to TForm1 without a type check; the assertion only catches a null
    // return.
    w = static_cast<TForm1*>(t->frame->NewMediaWorkspace());
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    // ChooseFolderHook is static. Clearing it here stops the folder answer set by
    // CopyToFolderNeverOverwrites from answering the folder question in a later test.
    TForm1::ChooseFolderHook = nullptr;
    t.reset();
  }
  // Fills the list from the music fixtures through the window with its default options. Later
  // tests depend on the seven rows this gives: a.mp3, b.ogg, c.mp3, d.flac, e.flac, f.mp3 and
  // h.ogg.
  void Fill() {
    AddByFolderWindow(*w, *t->frame->AddFilesWindow(), music);
    // An ASSERT inside a void helper only returns from Fill. The calling test carries on after a
    // failure here.
    ASSERT_EQ(w->Model()->rowCount(), 7);
  }
  TProgramHome home;
  TTempDir files;
  std::string music;
  std::unique_ptr<TTestFrame> t;
  TForm1* w = nullptr;
};

TEST_F(WorkspaceWindow, AddByFolderWindowFillsRowsInScanOrder) {
  // With no rows, the task pane is in context 1 with links 1, 2 and 3, and the status group reads
  // zero items.
  EXPECT_EQ(w->TaskContext(), 1);
  EXPECT_EQ(w->TasksGroup()->LinkIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w->StatusGroup()->ItemText(2), "0 items");
  Fill();
  std::vector<std::string> c = Captions(*w);
  // Types in the fixed order (mp3 before ogg before flac), subfolders after the files.
  std::vector<std::string> top(c.begin(), c.begin() + 5);
  // Inside one type the scan order is not fixed. So the two mp3 names (positions 0 and 1) and the
  // two flac names (positions 3 and 4) are sorted before the comparison. b.ogg at position 2
  // stands alone.
  std::sort(top.begin(), top.begin() + 2);
  std::sort(top.begin() + 3, top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"a.mp3", "c.mp3", "b.ogg", "d.flac", "e.flac"}));
  // Rows 5 and 6 come from the subfolder, which is read after the top-level files. Within it,
  // f.mp3 comes before h.ogg by the same type order.
  EXPECT_EQ(c[5], "f.mp3");
  EXPECT_EQ(c[6], "h.ogg");
  // Every row is ticked; cells come from the row's fields.
  QAbstractItemModel* m = w->Model();
  for (int r = 0; r < m->rowCount(); ++r)
    EXPECT_EQ(m->index(r, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Filename");
  EXPECT_EQ(m->columnCount(), 11);  // the file name and the ten columns shown by default
  EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  // Once rows exist, the task pane moves to context 2 with its own link set. The status count now
  // starts with "7 items (".
  EXPECT_EQ(w->TaskContext(), 2);
  EXPECT_EQ(w->TasksGroup()->LinkIds(), (std::vector<int>{9, 6, 11, 14, 18, 19}));
  EXPECT_EQ(w->StatusGroup()->ItemText(1), "State: idle");
  EXPECT_TRUE(w->StatusGroup()->ItemText(2).startsWith("7 items ("));
  // By the time the window call returns, the read has finished and no action is still running.
  EXPECT_FALSE(ActionRunning());
  // The folder just used goes to the front of the window's history.
  // ViewStateAndListIniAcrossARestart checks that this entry survives a restart.
  EXPECT_EQ(t->frame->AddFilesWindow()->History().front(), music);

  // A second add of the same folder doubles the rows.
  AddByFolderWindow(*w, *t->frame->AddFilesWindow(), music);
  EXPECT_EQ(w->Model()->rowCount(), 14);
}

TEST_F(WorkspaceWindow, AddByFolderWindowRefusesAMissingFolder) {
  TForm8& form8 = *t->frame->AddFilesWindow();
  // The refusal is checked from inside the window's own event loop. After OkClicked the message
  // has been collected in t->messages and the window is still visible, so reject is what ends
  // AddFilesByFolder.
  QTimer::singleShot(0, &form8, [&] {
    form8.PathField()->setEditText(QString::fromStdString(files.Path() + "nowhere"));
    form8.OkClicked();
    // The window stays open after the message; the user cancels.
    EXPECT_TRUE(form8.isVisible());
    form8.reject();
  });
  w->AddFilesByFolder();
  // Exactly one message was raised, and the missing folder added no rows.
  ASSERT_EQ(t->messages.size(), 1u);
  EXPECT_EQ(t->messages[0], "This folder does not exist.");
  EXPECT_EQ(w->Model()->rowCount(), 0);
}

TEST_F(WorkspaceWindow, OptionsOfTheWindowApply) {
  TForm8& form8 = *t->frame->AddFilesWindow();
  form8.findChild<QCheckBox*>("CheckBox2")->setChecked(false);  // no subfolders
  form8.TypeBox(0)->setChecked(false);                         // no .mp3
  AddByFolderWindow(*w, form8, music);
  // With subfolders off, f.mp3 and h.ogg drop out. With .mp3 off, a.mp3 and c.mp3 drop out. That
  // leaves the three names listed. Sorting removes the scan order from the comparison.
  std::vector<std::string> c = Captions(*w);
  std::sort(c.begin(), c.end());
  EXPECT_EQ(c, (std::vector<std::string>{"b.ogg", "d.flac", "e.flac"}));
  form8.findChild<QCheckBox*>("CheckBox2")->setChecked(true);
  form8.TypeBox(0)->setChecked(true);
}

TEST_F(WorkspaceWindow, HeaderClicksSortWithTheFieldsComparison) {
  Fill();
  QHeaderView* header = w->ListView2()->header();
  // Emitting sectionClicked drives the view's click handler without a real mouse event. The first
  // click on a column sorts it ascending.
  emit header->sectionClicked(0);
  std::vector<std::string> c = Captions(*w);
  EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  // A second click on the same column reverses the order and the sort indicator.
  emit header->sectionClicked(0);
  c = Captions(*w);
  EXPECT_TRUE(std::is_sorted(c.rbegin(), c.rend()));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Length sorts by the time it shows ("m:ss", whole seconds), not as text.
  TWorkspace& ws = w->Workspace();
  // The length column's position depends on which columns are visible, so it is found by its
  // field. The value -1 means the column is not shown.
  int lengthColumn = -1;
  for (int col = 0; col < ws.VisibleColumnCount(); ++col)
    if (ws.VisibleColumnField(col) == fiLength) lengthColumn = col;
  ASSERT_GT(lengthColumn, 0);
  emit header->sectionClicked(lengthColumn);
  // The direction a fresh column starts in is read from the workspace, not assumed. `sign` folds
  // the descending case into the same <= check.
  const int sign = ws.SortDescending() ? -1 : 1;
  EXPECT_EQ(header->sortIndicatorOrder(), sign < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
  // The length field is divided by 1000 to compare whole seconds, as shown in "m:ss". For example,
  // 61200 and 61900 both become 61 and may come in either order.
  for (int r = 1; r < ws.RowCount(); ++r)
    EXPECT_LE(sign * (std::stoll(ws.GetField(r - 1, fiLength)) / 1000),
              sign * (std::stoll(ws.GetField(r, fiLength)) / 1000));
  EXPECT_EQ(header->sortIndicatorSection(), lengthColumn);
}

TEST_F(WorkspaceWindow, ItemSetsMarkSelectAndRemove) {
  Fill();
  TWorkspace& ws = w->Workspace();
  emit w->ListView2()->header()->sectionClicked(0);  // a.mp3, b.ogg, c.mp3, d.flac, e.flac, f.mp3, h.ogg
  // Highlighting row 1 (b.ogg after the ascending sort) makes it the one marked row. The task
  // context stays 2 until the click handler runs.
  Highlight(*w, {1});
  EXPECT_TRUE(ws.Highlighted(1));
  EXPECT_EQ(ws.CountOf(TItemSet::Marked), 1);
  EXPECT_EQ(w->TaskContext(), 2);
  w->ListClicked(false);  // the details group follows the click
  ASSERT_NE(w->DetailsGroup(), nullptr);
  EXPECT_EQ(w->DetailsGroup()->ItemText(0), "b.ogg");
  // A click with one marked row shows that row's name in the details group and moves the task pane
  // to context 6.
  EXPECT_EQ(w->TaskContext(), 6);
  // Untick the third row through its check box.
  w->Model()->setData(w->Model()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_FALSE(ws.Checked(2));
  EXPECT_TRUE(w->StatusGroup()->ItemText(2).contains("1)"));  // one marked

  w->Action("Markeditems1")->trigger();  // Remove > Marked items
  // Only b.ogg was marked, so only it is removed, and the details group is gone along with its
  // row.
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"a.mp3", "c.mp3", "d.flac", "e.flac", "f.mp3", "h.ogg"}));
  EXPECT_EQ(w->DetailsGroup(), nullptr);
  w->Action("Unselecteditems1")->trigger();  // c.mp3 was unticked
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"a.mp3", "d.flac", "e.flac", "f.mp3", "h.ogg"}));

  // Mark all also highlights every row in the view. With more than one marked row, the details
  // group shows a count instead of a name, and the task context becomes 7.
  w->Action("Markall1")->trigger();
  EXPECT_EQ(ws.CountOf(TItemSet::Marked), 5);
  EXPECT_EQ(w->ListView2()->selectionModel()->selectedRows().size(), 5);
  EXPECT_EQ(w->TaskContext(), 7);
  EXPECT_EQ(w->DetailsGroup()->ItemText(0), "5 selected items");
  // Inverting the mark when every row is marked leaves no row highlighted.
  w->Action("Invertmark1")->trigger();
  EXPECT_EQ(w->ListView2()->selectionModel()->selectedRows().size(), 0);
  // The Selected set is the ticked rows (the check boxes), kept apart from Marked, which is the
  // highlight. Select none unticks every row.
  w->Action("Selectnone1")->trigger();
  EXPECT_EQ(ws.CountOf(TItemSet::Selected), 0);
  Highlight(*w, {0, 4});
  // The rows are now a.mp3, d.flac, e.flac, f.mp3 and h.ogg. This ticks the highlighted rows 0 and
  // 4 (a.mp3 and h.ogg), so they become the Selected set.
  w->Action("Selectmarkeditems1")->trigger();
  EXPECT_TRUE(ws.Checked(0));
  EXPECT_TRUE(ws.Checked(4));
  EXPECT_EQ(ws.CountOf(TItemSet::Selected), 2);
  // Remove > Selected items drops the two ticked rows, which leaves d.flac, e.flac and f.mp3.
  w->Action("Selecteditems2")->trigger();
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"d.flac", "e.flac", "f.mp3"}));
  // Files are never touched by Remove.
  EXPECT_TRUE(fs::exists(music + "a.mp3"));
  // Clearing the window empties the list and takes the task pane back to context 1, its no-rows
  // state.
  w->Action("ClearWindow1")->trigger();
  EXPECT_EQ(w->Model()->rowCount(), 0);
  EXPECT_EQ(w->TaskContext(), 1);
}

TEST_F(WorkspaceWindow, DeleteMovesFilesToTheTrash) {
  Fill();
  emit w->ListView2()->header()->sectionClicked(0);
  // After the ascending sort, rows 0 and 1 are a.mp3 and b.ogg.
  Highlight(*w, {0, 1});
  // b.ogg is gone before the delete: the trash refuses it and the row stays.
  fs::remove(music + "b.ogg");
  w->findChild<QAction*>("Delete2")->trigger();  // Marked Items > Delete
  // a.mp3 now sits in the trash's files folder and its row is gone. b.ogg's row moves up to index
  // 0.
  EXPECT_FALSE(fs::exists(music + "a.mp3"));
  EXPECT_TRUE(fs::exists(TrashFiles() + "a.mp3"));
  EXPECT_EQ(RowOf(*w, "a.mp3"), -1);
  EXPECT_EQ(RowOf(*w, "b.ogg"), 0);
  // The failed move is logged at error level with the full source path, and the frame's log is
  // shown.
  ASSERT_FALSE(LogEntries().empty());
  EXPECT_EQ(LogEntries().front().message, "Could not move " + music + "b.ogg to the trash.");
  EXPECT_EQ(LogEntries().front().level, LogError);
  EXPECT_TRUE(t->frame->LogShown());
}

TEST_F(WorkspaceWindow, CopyToFolderNeverOverwrites) {
  Fill();
  TTempDir target;
  // The target already holds a file named like one of the sources, but with different content.
  WriteFileBytes(target.File("c.mp3"), "mine");
  // The folder question is answered through the static hook instead of a dialog. TearDown clears
  // the hook again.
  TForm1::ChooseFolderHook = [&] { return target.Path(); };
  emit w->ListView2()->header()->sectionClicked(0);
  Highlight(*w, {0, 2});  // a.mp3, c.mp3
  w->findChild<QAction*>("Copytofolder2")->trigger();
  // a.mp3 arrives byte for byte. c.mp3 keeps "mine", and the refused copy is logged with both its
  // source and its destination path.
  EXPECT_EQ(ReadFileBytes(target.File("a.mp3")), ReadFileBytes(music + "a.mp3"));
  EXPECT_EQ(ReadFileBytes(target.File("c.mp3")), "mine");
  // b.ogg was not marked, so it is not copied.
  EXPECT_FALSE(fs::exists(target.File("b.ogg")));
  EXPECT_EQ(LogEntries().front().message,
            "Could not copy " + music + "c.mp3 to " + target.Path() + "c.mp3.");
  // Once the copy is done, no action is running and the cancel command is hidden again.
  EXPECT_FALSE(ActionRunning());
  EXPECT_FALSE(w->Action("CancelcurrentAction1")->isVisible());
  // Cancelling the folder question copies nothing.
  TForm1::ChooseFolderHook = [] { return std::string(); };
  fs::remove(target.File("a.mp3"));
  // With the hook returning an empty path, this copy command writes nothing, which shows as a.mp3
  // staying absent from the target.
  w->findChild<QAction*>("Copytofolder1")->trigger();
  EXPECT_FALSE(fs::exists(target.File("a.mp3")));
}

TEST_F(WorkspaceWindow, TypeToFindHighlightsTheFirstMatch) {
  Fill();
  emit w->ListView2()->header()->sectionClicked(0);
  QTreeView* list = w->ListView2();
  // Sends a key press straight to the tree view, as typing into the list would. `text` is what the
  // find buffer takes from the key.
  auto type = [&](Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(list, &press);
  };
  type(Qt::Key_E, "E");
  // Found text is kept in lower case, so the capital E becomes "e", and the hint label shows it.
  EXPECT_EQ(w->FindBuffer(), "e");
  ASSERT_TRUE(w->FindHint()->isVisibleTo(w));
  EXPECT_TRUE(w->FindHint()->text().contains("e"));
  // Ends this search at once, so the keys that follow start a new buffer.
  w->EndFind();
  // Letters build the text; other keys are passed over.
  type(Qt::Key_F, "f");
  // The period is not added: "f", "L", "a" and "c" build "flac" and the "." is skipped.
  type(Qt::Key_Period, ".");
  type(Qt::Key_L, "L");
  type(Qt::Key_A, "a");
  type(Qt::Key_C, "c");
  EXPECT_EQ(w->FindBuffer(), "flac");
  // Matching is by contained text. In sorted order, d.flac is the first row containing "flac", so
  // it becomes the only marked row, even though e.flac matches too.
  EXPECT_EQ(w->Workspace().ItemsOf(TItemSet::Marked), (std::vector<int>{RowOf(*w, "d.flac")}));
  // A text nowhere in the list changes nothing.
  type(Qt::Key_Q, "q");
  EXPECT_EQ(w->Workspace().ItemsOf(TItemSet::Marked), (std::vector<int>{RowOf(*w, "d.flac")}));
  w->EndFind();  // what the one-second timer does
  // After EndFind the buffer is empty and the hint is hidden.
  EXPECT_EQ(w->FindBuffer(), "");
  EXPECT_FALSE(w->FindHint()->isVisibleTo(w));
}

TEST_F(WorkspaceWindow, DraggedRowsMoveBeforeTheTarget) {
  Fill();
  emit w->ListView2()->header()->sectionClicked(0);
  Highlight(*w, {4, 5});  // e.flac, f.mp3
  // Even with an empty index list, the data carries the highlighted rows e.flac and f.mp3, as the
  // drop below shows.
  QMimeData* mime = w->Model()->mimeData({});
  // Dropping at row 1 places the dragged rows before b.ogg, the row that was at 1, in their own
  // order. The rows are moved even under CopyAction, so there are still seven.
  EXPECT_TRUE(w->Model()->dropMimeData(mime, Qt::CopyAction, 1, 0, {}));
  // The caller owns the data object that mimeData returns and deletes it.
  delete mime;
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"a.mp3", "e.flac", "f.mp3", "b.ogg", "c.mp3",
                                                    "d.flac", "h.ogg"}));
  // After the move, no row is left marked.
  EXPECT_EQ(w->Workspace().CountOf(TItemSet::Marked), 0);
}

TEST_F(WorkspaceWindow, ViewStateAndListIniAcrossARestart) {
  Fill();
  t->frame->Settings().SetChecked("CheckBox3", true);  // "Save list on exit"
  emit w->ListView2()->header()->sectionClicked(0);
  emit w->ListView2()->header()->sectionClicked(0);  // descending
  w->Action("List1")->trigger();                      // the pop-up's "List"
  EXPECT_TRUE(w->Action("List2")->isChecked());       // the View menu follows
  EXPECT_EQ(w->ViewStyle(), 2);
  // Row 0 is unticked so that the saved list must record checked=0 for it.
  w->Model()->setData(w->Model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  // The caption is read before the frame closes, because the model goes with it. The descending
  // sort puts h.ogg first.
  const std::string firstCaption = Captions(*w)[0];
  t.reset();  // closes the frame: the workspace saves, then the frame

  // list.ini starts with a [Data] section. Each row is stored as Item[n] keys, among them the
  // caption, the tick state and a sub-item count (20 for row 6). Items.count holds the total.
  const std::string ini = ReadFileBytes(home.File("list.ini"));
  EXPECT_EQ(ini.rfind("[Data]", 0), 0u);
  EXPECT_NE(ini.find("Item[0].caption=" + firstCaption), std::string::npos);
  EXPECT_NE(ini.find("Item[0].checked=0"), std::string::npos);
  EXPECT_NE(ini.find("Item[6].subitems.count=20"), std::string::npos);
  EXPECT_NE(ini.find("Items.count=7"), std::string::npos);
  // The view state is read from data.xml under the settings prefix. The checked flags are stored
  // as -1 for on and 0 for off, and the descending sort direction as -1.
  TXMLConfig config(home.File("data.xml"));
  const std::string p = SettingsPrefix();
  EXPECT_EQ(config.ReadValue(p + ".form1.list1.checked", ""), "-1");
  EXPECT_EQ(config.ReadValue(p + ".form1.details1.checked", ""), "0");
  EXPECT_EQ(config.ReadValue(p + ".form1.listview2.sortdirection", ""), "-1");
  EXPECT_EQ(config.ReadValue(p + ".form3.CheckBox3.checked", ""), "-1");
  // The window's path history is stored as its combo box items, with the folder last used as item
  // 0.
  EXPECT_EQ(config.ReadValue(p + ".form8.combobox1.items.i0", ""), music);

  // The next start reads it all back.
  t = std::make_unique<TTestFrame>();
  EXPECT_TRUE(t->frame->Settings().Checked("CheckBox3"));
  EXPECT_EQ(t->frame->AddFilesWindow()->History().front(), music);
  // The new workspace starts with the saved view style and sort direction. So rows added now come
  // in descending order without any header click.
  w = static_cast<TForm1*>(t->frame->NewMediaWorkspace());
  EXPECT_EQ(w->ViewStyle(), 2);
  EXPECT_TRUE(w->Action("List2")->isChecked());
  EXPECT_TRUE(w->Workspace().SortDescending());
  AddByFolderWindow(*w, *t->frame->AddFilesWindow(), music);
  std::vector<std::string> c = Captions(*w);
  EXPECT_TRUE(std::is_sorted(c.rbegin(), c.rend()));
}

TEST_F(WorkspaceWindow, AColumnHiddenByTheChooserKeepsItsField) {
  Fill();
  TWorkspace& ws = w->Workspace();
  const int columns = w->Model()->columnCount();
  // Column ids 10001 and 10013 are the chooser entries used here for Artist and Path. Turning one
  // off removes a model column and records the change in the frame settings.
  w->ToggleColumn(10001);  // Artist off
  EXPECT_EQ(w->Model()->columnCount(), columns - 1);
  EXPECT_FALSE(t->frame->Settings().columnShown[10001]);
  // Turning Path on brings the column count back to where it was after one column went off.
  w->ToggleColumn(10013);  // Path on
  EXPECT_EQ(w->Model()->columnCount(), columns);
  // Path's position is found by its field, since the visible columns changed.
  int pathColumn = -1;
  for (int col = 0; col < ws.VisibleColumnCount(); ++col)
    if (ws.VisibleColumnField(col) == fiPath) pathColumn = col;
  ASSERT_GT(pathColumn, 0);
  // The header text comes from language entry 129, and the cell holds a path that starts with the
  // music folder.
  EXPECT_EQ(w->Model()->headerData(pathColumn, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), LanguageText(129));
  EXPECT_TRUE(w->Model()->index(0, pathColumn).data().toString().startsWith(QString::fromStdString(music)));
}

TEST_F(WorkspaceWindow, AbortStopsALongReadAndTheWindowStaysLive) {
  // 3000 files: the read lets events run, so a timer fires and the abort command works.
  const std::string big = files.Path() + "big/";
  fs::create_directories(big);
  for (int i = 0; i < 3000; ++i) WriteFileBytes(big + "track" + std::to_string(i) + ".mp3", "x");
  int ticks = 0;
  QTimer timer;
  // A zero-interval timer fires whenever the event loop gets a turn, so `ticks` counts how often
  // the read let events through.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    // On the 50th tick the cancel command is triggered, but only if it is visible, that is, while
    // the read is still running.
    if (ticks == 50 && w->Action("CancelcurrentAction1")->isVisible())
      w->Action("CancelcurrentAction1")->trigger();
  });
  timer.start();
  // The window call returns only after the aborted read has stopped, and the timer keeps ticking
  // inside it meanwhile.
  AddByFolderWindow(*w, *t->frame->AddFilesWindow(), big);
  timer.stop();
  // At least 50 ticks show that the window handled events during the read.
  EXPECT_GE(ticks, 50);
  EXPECT_FALSE(ActionRunning());
  EXPECT_FALSE(w->Action("CancelcurrentAction1")->isVisible());
  // The abort leaves fewer than 3000 rows, and the view model and the workspace agree on the
  // count. So the rows read before the abort are kept.
  EXPECT_LT(w->Model()->rowCount(), 3000);
  EXPECT_EQ(w->Model()->rowCount(), w->Workspace().RowCount());
  EXPECT_EQ(LogEntries().front().message, "The action was aborted.");
}


TEST_F(WorkspaceWindow, DropsOfFoldersPlaylistsAndFiles) {
  // The playlist names one fixture by its full path and one file that does not exist. Only a.mp3
  // is added from it.
  WriteFileBytes(files.File("list.m3u"), "#EXTM3U\n#EXTINF:1,A\n" + music + "a.mp3\nmissing.mp3\n");
  QMimeData mime;
  // One drop carries a folder, the playlist and a single file, and they are added in that order.
  // That gives the subfolder's f.mp3 and h.ogg, then a.mp3 from the playlist, then e.flac.
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(music + "sub")),
                QUrl::fromLocalFile(QString::fromStdString(files.File("list.m3u"))),
                QUrl::fromLocalFile(QString::fromStdString(music + "e.flac"))});
  // Row -1 and column -1 mean the drop lands on the list as a whole, so the new rows are appended.
  ASSERT_TRUE(w->Model()->canDropMimeData(&mime, Qt::CopyAction, -1, -1, {}));
  EXPECT_TRUE(w->Model()->dropMimeData(&mime, Qt::CopyAction, -1, -1, {}));
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"f.mp3", "h.ogg", "a.mp3", "e.flac"}));
  // A drop moves the task pane to context 5. When dropMimeData returns, the state is idle again.
  EXPECT_EQ(w->TaskContext(), 5);
  EXPECT_FALSE(ActionRunning());
  EXPECT_EQ(w->StatusGroup()->ItemText(1), "State: idle");
  // Rows dragged from another list are refused.
  TTestFrame other;
  auto* w2 = static_cast<TForm1*>(other.frame->NewMediaWorkspace());
  // Row data taken from another frame's workspace is refused, both by the check and by the drop
  // itself, and the row count stays at 4.
  QMimeData* rows = w2->Model()->mimeData({});
  EXPECT_FALSE(w->Model()->canDropMimeData(rows, Qt::CopyAction, 0, 0, {}));
  EXPECT_FALSE(w->Model()->dropMimeData(rows, Qt::CopyAction, 0, 0, {}));
  delete rows;
  EXPECT_EQ(w->Model()->rowCount(), 4);
}

TEST_F(WorkspaceWindow, AddByDialogAndByPlaylist) {
  std::string asked;
  // ChooseFileHook answers the file question. It receives the filter text and returns the chosen
  // path; an empty string means the dialog was cancelled.
  TForm1::ChooseFileHook = [&](const std::string& filter) {
    asked = filter;
    return std::string();
  };
  w->Action("Addfilesbydialog1")->trigger();  // cancelled
  EXPECT_EQ(w->Model()->rowCount(), 0);
  EXPECT_FALSE(w->Action("CancelcurrentAction1")->isVisible());
  // The filter offered by the add-by-dialog command contains *.mp3.
  EXPECT_NE(asked.find("*.mp3"), std::string::npos);
  TForm1::ChooseFileHook = [&](const std::string&) { return music + "b.ogg"; };
  // A returned path adds just that one file and moves the task pane to context 3.
  w->Action("Addfilesbydialog1")->trigger();
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"b.ogg"}));
  EXPECT_EQ(w->TaskContext(), 3);
  // The .pls file names c.mp3 by its full path and d.flac by a path relative to the playlist's own
  // folder. Both are found.
  WriteFileBytes(files.File("list.pls"), "[playlist]\nNumberOfEntries=2\nFile1=" + music +
                                             "c.mp3\nFile2=music/d.flac\n");
  TForm1::ChooseFileHook = [&](const std::string& filter) {
    asked = filter;
    return files.File("list.pls");
  };
  w->Action("Addfilesbyplaylist1")->trigger();
  // The playlist command's filter includes *.fpl, and loading the playlist moves the task pane to
  // context 4.
  EXPECT_NE(asked.find("*.fpl"), std::string::npos);
  EXPECT_EQ(Captions(*w), (std::vector<std::string>{"b.ogg", "c.mp3", "d.flac"}));
  EXPECT_EQ(w->TaskContext(), 4);
  // The hook is static and TearDown clears only ChooseFolderHook, so this one is reset here.
  TForm1::ChooseFileHook = nullptr;
}

TEST_F(WorkspaceWindow, CtrlDelFollowsTheSetting) {
  // Collects the shortcut text of the four Remove commands in a fixed order, with an empty string
  // for none.
  auto keys = [&] {
    std::vector<std::string> out;
    for (const char* name : {"Allitems2", "Markeditems1", "Selecteditems2", "Unselecteditems1"})
      out.push_back(w->Action(name)->shortcut().toString().toStdString());
    return out;
  };
  // By default, Ctrl+Del removes the marked items and no other command has it.
  EXPECT_EQ(keys(), (std::vector<std::string>{"", "Ctrl+Del", "", ""}));
  // Setting 2 moves the key to Selected items. The change reaches open workspaces through
  // ApplySettingsToWorkspaces, and the key stays on one command only.
  t->frame->Settings().ctrlDelAction = 2;
  t->frame->ApplySettingsToWorkspaces();
  EXPECT_EQ(keys(), (std::vector<std::string>{"", "", "Ctrl+Del", ""}));
  // A workspace opened later starts with the setting too.
  auto* w2 = static_cast<TForm1*>(t->frame->NewMediaWorkspace());
  EXPECT_EQ(w2->Action("Selecteditems2")->shortcut().toString(), "Ctrl+Del");
  EXPECT_TRUE(w2->Action("Allitems2")->shortcut().isEmpty());
}

TEST_F(WorkspaceWindow, ViewStylesAndActionBarToggle) {
  Fill();
  // Large icons shows the icon view in icon mode, sets view style 0 and checks the Icons1 item.
  w->Action("LargeIcons1")->trigger();
  EXPECT_EQ(w->ViewStyle(), 0);
  EXPECT_TRUE(w->Action("Icons1")->isChecked());
  EXPECT_TRUE(w->IconView()->isVisibleTo(w));
  EXPECT_EQ(w->IconView()->viewMode(), QListView::IconMode);
  // List2 keeps the icon view but switches it to list mode.
  w->Action("List2")->trigger();
  EXPECT_EQ(w->IconView()->viewMode(), QListView::ListMode);
  w->Action("Details2")->trigger();  // back to the report view
  EXPECT_TRUE(w->ListView2()->isVisibleTo(w));
  EXPECT_TRUE(w->Action("Details1")->isChecked());
  EXPECT_TRUE(w->ActionBarShown());
  // ActionBar1 toggles the bar, and its checked state follows.
  w->Action("ActionBar1")->trigger();
  EXPECT_FALSE(w->ActionBarShown());
  EXPECT_FALSE(w->Action("ActionBar1")->isChecked());
  // The item pop-up menu shows the sets that have rows.
  Highlight(*w, {0});
  // PreparePopup shows the set entries that have rows. All, marked and selected have rows, but
  // unselected has none, since Fill leaves every row ticked.
  w->PreparePopup();
  EXPECT_TRUE(w->Action("AllItems1Item")->isVisible());
  EXPECT_TRUE(w->Action("MarkedItems1Item")->isVisible());
  EXPECT_TRUE(w->Action("SelectedItems1Item")->isVisible());
  EXPECT_FALSE(w->Action("UnselectedItems1Item")->isVisible());
  // The tools of later parts are there and disabled.
  EXPECT_FALSE(w->Action("TagEditor1")->isEnabled());
  EXPECT_FALSE(w->Action("SendtoTagEditor1")->isEnabled());
}


// A measurement, run by hand (--gtest_also_run_disabled_tests): how long a folder
// of 10,000 MP3 files takes to fill the list and the longest time the window did
// not handle events meanwhile.
TEST_F(WorkspaceWindow, DISABLED_TenThousandFilesFillWithoutFreezing) {
  const std::string big = files.Path() + "big/";
  fs::create_directories(big);
  // Hard links to one fixture make 10,000 files without copying their data. This needs a file
  // system that supports hard links.
  for (int i = 0; i < 10000; ++i)
    fs::create_hard_link(music + "a.mp3", big + "track" + std::to_string(i) + ".mp3");
  // `clock` times the whole fill. `gap` restarts at each tick, so `longest` is the largest
  // interval between two ticks, the longest time the window went without handling events.
  QElapsedTimer clock, gap;
  qint64 longest = 0;
  int ticks = 0;
  QTimer timer;
  // With a 10 ms interval, gaps near 10 ms are normal, and larger ones show the read holding the
  // event loop.
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    longest = std::max(longest, gap.restart());
    ++ticks;
  });
  clock.start();
  gap.start();
  timer.start();
  AddByFolderWindow(*w, *t->frame->AddFilesWindow(), big);
  timer.stop();
  const qint64 total = clock.elapsed();
  EXPECT_EQ(w->Model()->rowCount(), 10000);
  // Only the row count is asserted; the times are printed for whoever runs the measurement.
  std::printf("10000 files: %lld ms to fill, %d timer ticks, longest gap %lld ms\n",
              static_cast<long long>(total), ticks, static_cast<long long>(longest));
}

}  // namespace
}  // namespace qln::test
