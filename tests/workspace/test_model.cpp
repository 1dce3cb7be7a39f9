// The workspace model: rows and RowData, item sets, columns, sorting, status
// texts, the action protocol and the notifications a view follows.
#include <gtest/gtest.h>

#include <langinfo.h>

#include <clocale>
#include <ctime>
#include <random>

#include "common/log.h"
#include "workspace/sortkeys.h"
#include "common/action.h"
#include "common/uihost.h"
#include "common/helpers.h"
#include "workspace/wshelpers.h"
#include "wstestutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Each test starts with the English workspace texts, the fake host as UI host and the global
// action flag cleared, since tests set that flag through UpdateStatus or SetActionRunning;
// TearDown unsets the host, which is a member and dies with the fixture.
class WorkspaceModel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWorkspaceTexts();
    SetUIHost(&host);
    qln::SetActionRunning(false);
  }
  void TearDown() override { SetUIHost(nullptr); }
  TFakeHost host;
};

// Reads one field of every row from top to bottom, so the whole order of a column can be compared
// in one assertion.
std::vector<std::string> Column(const TWorkspace& w, int field) {
  std::vector<std::string> v;
  for (int r = 0; r < w.RowCount(); ++r) v.push_back(w.GetField(r, field));
  return v;
}

}  // namespace

TEST_F(WorkspaceModel, InsertPositionsAndNewRowState) {
  TWorkspace w;
  w.InsertRow(-1, Row({{0, "b.mp3"}}));
  w.InsertRow(0, Row({{0, "a.mp3"}}));   // position 0 of a list with rows: first
  w.InsertRow(2, Row({{0, "c.mp3"}}));   // position = row count: appended
  w.InsertRow(99, Row({{0, "d.mp3"}}));  // beyond: appended
  EXPECT_EQ(Column(w, 0), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  // Every new row starts checked and not highlighted, with its caption equal to the text of field
  // 0.
  for (int r = 0; r < 4; ++r) {
    EXPECT_TRUE(w.Checked(r));
    EXPECT_FALSE(w.Highlighted(r));
    EXPECT_EQ(w.Caption(r), w.GetField(r, 0));
  }
}

TEST_F(WorkspaceModel, EveryFieldReadsBackExactlyAsWritten) {
  // Numbers are kept as numbers only where the text is their plain form; every
  // other text comes back byte for byte.
  const std::vector<std::string> texts = {
      "",  "0",  "7", "007", "-1", "12a", "2147483647", "2147483648", "99999999999",
      " 5", "5 ", "Ünïcödé ✓", "1:30", std::string(300, 'x')};
  TWorkspace w;
  w.InsertRow(-1, TRowValues{});
  // Each text overwrites the previous one in the same cell, so no read may show what an earlier
  // write left, e.g. the empty text after a number.
  for (int f = 0; f < kFieldCount; ++f)
    for (const std::string& t : texts) {
      w.SetField(0, f, t);
      EXPECT_EQ(w.GetField(0, f), t) << "field " << f;
    }
}

TEST_F(WorkspaceModel, DateFieldKeepsItsText) {
  TWorkspace w;
  TRowValues v;
  v.fileTime = 1700000000;
  v.field[fiFiledate] = ws::FileDateText(1700000000);
  w.InsertRow(-1, v);
  EXPECT_EQ(w.GetField(0, fiFiledate), ws::FileDateText(1700000000));
  // After the text is replaced the read follows the new text, not the fileTime given at insert,
  // even for a text that is no date or is empty.
  for (const std::string& t : {ws::FileDateText(86400 * 365), std::string("not a date"),
                              std::string("")}) {
    w.SetField(0, fiFiledate, t);
    EXPECT_EQ(w.GetField(0, fiFiledate), t);
  }
}

TEST_F(WorkspaceModel, FullPathJoinsFolderAndName) {
  TWorkspace w;
  // The folder in field 13 may or may not end in a slash; the expected paths show exactly one "/"
  // before the name either way.
  w.InsertRow(-1, Row({{0, "a.mp3"}, {13, "/music/rock/"}}));
  w.InsertRow(-1, Row({{0, "b.mp3"}, {13, "/music"}}));
  EXPECT_EQ(w.FullPath(0), "/music/rock/a.mp3");
  EXPECT_EQ(w.FullPath(1), "/music/b.mp3");
}

TEST_F(WorkspaceModel, ItemSetsInListOrder) {
  TWorkspace w;
  for (const char* n : {"1", "2", "3", "4"}) w.InsertRow(-1, Row({{0, n}}));
  w.SetChecked(1, false);
  w.SetChecked(3, false);
  w.SetHighlighted(1, true);
  w.SetHighlighted(2, true);
  // Selected means checked and Marked means highlighted: rows 1 and 3 are unchecked and rows 1 and
  // 2 highlighted, giving Selected {0, 2}, Unselected {1, 3} and Marked {1, 2}, each in ascending
  // row order.
  struct {
    TItemSet set;
    std::vector<int> rows;
  } cases[] = {{TItemSet::All, {0, 1, 2, 3}},
               {TItemSet::Marked, {1, 2}},
               {TItemSet::Selected, {0, 2}},
               {TItemSet::Unselected, {1, 3}}};
  for (const auto& c : cases) {
    EXPECT_EQ(w.ItemsOf(c.set), c.rows) << static_cast<int>(c.set);
    EXPECT_EQ(w.CountOf(c.set), static_cast<int>(c.rows.size()));
  }
  w.InvertChecked();
  EXPECT_EQ(w.ItemsOf(TItemSet::Selected), (std::vector<int>{1, 3}));
  w.SetAllHighlighted(false);
  EXPECT_EQ(w.CountOf(TItemSet::Marked), 0);
  w.InvertHighlighted();
  EXPECT_EQ(w.CountOf(TItemSet::Marked), 4);
}

TEST_F(WorkspaceModel, RemoveMarkedThenSelected) {
  TWorkspace w;
  for (const char* n : {"1", "2", "3"}) w.InsertRow(-1, Row({{0, n}}));
  w.SetChecked(0, false);
  w.SetChecked(1, false);
  w.SetHighlighted(1, true);
  // Only "2" is highlighted, so removing Marked takes it alone; then "3" is the only checked row,
  // and removing Selected leaves the unchecked "1".
  w.RemoveRows(TItemSet::Marked);
  EXPECT_EQ(Column(w, 0), (std::vector<std::string>{"1", "3"}));
  w.RemoveRows(TItemSet::Selected);
  EXPECT_EQ(Column(w, 0), (std::vector<std::string>{"1"}));
  EXPECT_EQ(w.CountOf(TItemSet::Selected), 0);
  w.RemoveRows(TItemSet::All);
  EXPECT_EQ(w.RowCount(), 0);
}

TEST_F(WorkspaceModel, MoveHighlightedRowsKeepsTheirOrder) {
  TWorkspace w;
  for (const char* n : {"a", "b", "c", "d", "e"}) w.InsertRow(-1, Row({{0, n}}));
  w.SetHighlighted(3, true);
  w.SetHighlighted(1, true);
  w.SetChecked(3, false);
  // d was highlighted before b, yet they land at 0 as b, d in list order; the move clears the
  // highlight, and d keeps its unchecked state at its new row 1.
  w.MoveHighlightedRows(0);
  EXPECT_EQ(Column(w, 0), (std::vector<std::string>{"b", "d", "a", "c", "e"}));
  EXPECT_EQ(w.CountOf(TItemSet::Marked), 0);
  EXPECT_FALSE(w.Checked(1));
  w.SetHighlighted(0, true);
  w.MoveHighlightedRows(-1);
  EXPECT_EQ(Column(w, 0), (std::vector<std::string>{"d", "a", "c", "e", "b"}));
}

TEST_F(WorkspaceModel, DefaultColumnsAndRebuild) {
  TWorkspace w;
  const auto cols = DefaultColumns();
  ASSERT_EQ(cols.size(), 19u);
  const int order[] = {10001, 10002, 10003, 10004, 10007, 10009, 10010, 10005, 10006, 10008,
                       10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019};
  for (size_t i = 0; i < cols.size(); ++i) {
    EXPECT_EQ(cols[i].id, order[i]);
    EXPECT_EQ(cols[i].shown, cols[i].id < 10011);
  }
  EXPECT_EQ(cols[0].caption, "Artist");
  w.RebuildColumns();
  // The visible columns are Filename for field 0, then one per shown entry in list order: 1 + 10 =
  // 11. The field is the id less 10000, so 10007 at list position 4 becomes visible column 5 with
  // field 7.
  ASSERT_EQ(w.VisibleColumnCount(), 11);
  EXPECT_EQ(w.VisibleColumnField(0), 0);
  EXPECT_EQ(w.VisibleColumnCaption(0), "Filename");
  EXPECT_EQ(w.VisibleColumnField(5), 7);  // Genre, then Album
  EXPECT_EQ(w.VisibleColumnField(6), 9);

  // Length and size show their display forms; hiding a column keeps the field.
  w.InsertRow(-1, Row({{0, "a.mp3"}, {3, "90000"}, {4, "1536"}, {1, "Artist A"}}));
  w.SetField(0, 3, "90000");
  // CellText takes a field index and gives the display form: 90000 ms is 90 s, shown as "1:30",
  // and 1536 / 1024 = 1.5 KB, shown as "1.50 KB".
  EXPECT_EQ(w.CellText(0, 3), "1:30");
  EXPECT_EQ(w.CellText(0, 4), "1.50 KB");
  auto c = w.Columns();
  c[0].shown = false;
  w.SetColumns(c);
  w.RebuildColumns();
  EXPECT_EQ(w.VisibleColumnField(1), 2);
  c[0].shown = true;
  w.SetColumns(c);
  w.RebuildColumns();
  // Hiding the Artist column never cleared field 1, so the inserted value is still there once the
  // column is shown again.
  EXPECT_EQ(w.CellText(0, 1), "Artist A");
}

TEST(DisplayText, EmptyAndOddNumbers) {
  // Length is in milliseconds, the empty text counting as 0; 3600000 ms is one hour, which adds an
  // hour part, and 5242880 bytes are exactly 5 × 1048576.
  EXPECT_EQ(TWorkspace::DisplayText(3, ""), "0:00");
  EXPECT_EQ(TWorkspace::DisplayText(3, "3600000"), "1:00:00");
  EXPECT_EQ(TWorkspace::DisplayText(3, "abc"), "abc");  // a script's text is shown as it is
  EXPECT_EQ(TWorkspace::DisplayText(4, "5242880"), "5.00 MB");
  EXPECT_EQ(TWorkspace::DisplayText(4, ""), qln::BestSize(-1));
  EXPECT_EQ(TWorkspace::DisplayText(1, "x"), "x");
}

// ---- comparisons ---------------------------------------------------------------

TEST(CompareCells, EveryFieldGroup) {
  const std::string d1 = ws::FileDateText(1000000000), d2 = ws::FileDateText(1000000060);
  struct {
    int field;
    std::string a, b;
    int expected;
  } cases[] = {
      // Text fields: UpperCaseUmlaut, then bytes.
      {0, "abc.mp3", "ABD.mp3", -1},
      {1, "beatles", "BEATLES", 0},
      {2, "äpfel", "ÄPFEL", 0},
      {7, "Zebra", "apple", 1},
      {12, "", "a", -1},
      {19, "host\\b", "host\\a", 1},
      {6, "MP3", "OGG", -1},
      // Length: the shown m:ss texts.
      {3, "1:30", "1:29", 1},
      {3, "1:00:00", "59:59", 1},
      {3, "0:05", "0:05", 0},
      // File size: the shown BestSize texts.
      {4, "1.50 KB", "1.00 MB", -1},
      {4, "1024.00 KB", "1.00 MB", 0},
      {4, "2.00 GB", "1023.99 MB", 1},
      // Bitrate, Track, Year: numbers when both are whole numbers (the empty text too).
      {10, "2", "10", -1},
      {10, "2", "10a", 1},  // as text: "10A" before "2"
      {5, "", "0", -1},
      {11, "-5", "3", -1},
      {11, "1999", "1999", 0},
      // File date: by time.
      {8, d1, d2, -1},
      {8, d2, d1, 1},
      {8, d1, d1, 0},
  };
  // Every expected value is -1, 0 or 1, so the result must be the sign and not a difference;
  // "1024.00 KB" and "1.00 MB" tie because both stand for 1024 KB.
  for (const auto& c : cases)
    EXPECT_EQ(TWorkspace::CompareCells(c.field, c.a, c.b), c.expected)
        << c.field << " " << c.a << " / " << c.b;
}

TEST(SortKeys, SizeKeyMatchesTheShownText) {
  std::vector<int64_t> sizes = {0,          1,          5,          1023,       1024,
                                1535,       1536,       10239,      1048575,    1048576,
                                1048577,    5242880,    1073741823, 1073741824, 2147483647};
  // A fixed seed repeats the same sizes on every run; the first random draws span 0 to 2147483646,
  // the second stay below 4000000, where the KB and low MB texts lie.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) sizes.push_back(rng() % 0x7fffffff);
  for (int i = 0; i < 2000; ++i) sizes.push_back(rng() % 4000000);
  // The key must equal the KB value parsed back from the BestSize text, so sizes that show the
  // same text get the same key, also around edges such as 1535/1536 and each unit step.
  for (int64_t n : sizes)
    ASSERT_EQ(ws::SizeKeyValue(n), ws::StringToKBytes(qln::BestSize(n))) << n;
}

TEST_F(WorkspaceModel, SortingFollowsTheComparisonOfEachField) {
  std::mt19937 rng(11);
  TWorkspace w;
  const char* words[] = {"beta", "Alpha", "alpha", "Äther", "zulu", "", "Gamma", "äther"};
  for (int i = 0; i < 400; ++i) {
    TRowValues v;
    v.field[0] = std::string(words[rng() % 8]) + std::to_string(rng() % 50) + ".mp3";
    v.field[1] = words[rng() % 8];
    v.field[3] = std::to_string(rng() % 400000);
    // rng() gives a 32-bit unsigned value, so sizes reach 2999999999, past the largest 32-bit
    // signed number; one track in five is left empty below.
    v.field[4] = std::to_string(rng() % 3000000000u);
    v.field[5] = std::to_string(rng() % 320);
    v.field[10] = (rng() % 5 == 0) ? "" : std::to_string(rng() % 20);
    v.field[11] = std::to_string(1950 + rng() % 70);
    const int64_t t = 900000000 + static_cast<int64_t>(rng() % 100000000);
    v.fileTime = t;
    v.field[8] = ws::FileDateText(t);
    w.InsertRow(-1, v);
  }
  for (int field : {0, 1, 3, 4, 5, 8, 10, 11})
    for (bool desc : {false, true}) {
      w.SortByField(field, desc);
      for (int r = 1; r < w.RowCount(); ++r) {
        // Cells are compared in display form because CompareCells orders length and size by their
        // shown texts.
        const std::string a = TWorkspace::DisplayText(field, w.GetField(r - 1, field));
        const std::string b = TWorkspace::DisplayText(field, w.GetField(r, field));
        const int c = TWorkspace::CompareCells(field, a, b);
        // Descending flips the sign; equal neighbours pass in either direction.
        ASSERT_LE(desc ? -c : c, 0) << "field " << field << " row " << r << ": " << a << " / " << b;
      }
    }
}

TEST_F(WorkspaceModel, TrackSortWithTextsUsesThePairRule) {
  TWorkspace w;
  for (const char* t : {"10a", "2"}) w.InsertRow(-1, Row({{0, t}, {10, t}}));
  w.SortByField(10, false);
  EXPECT_EQ(Column(w, 10), (std::vector<std::string>{"10a", "2"}));
  TWorkspace n;
  // All four are whole numbers or empty, so they sort numerically with the empty text first,
  // though as text "10" would come before "2".
  for (const char* t : {"10", "2", "", "1"}) n.InsertRow(-1, Row({{10, t}}));
  n.SortByField(10, false);
  EXPECT_EQ(Column(n, 10), (std::vector<std::string>{"", "1", "2", "10"}));
  // A mix that is no order at all still sorts (and never reads out of bounds).
  TWorkspace m;
  // These have no consistent order: 2 < 10 as numbers, while "10" < "10A" and "10A" < "2" as text,
  // a cycle; the check is only that all nine rows are still there after the sort.
  for (const char* t : {"2", "10", "10A", "3", "x", "1", "10B", "", "-4"})
    m.InsertRow(-1, Row({{10, t}}));
  m.SortByField(10, true);
  EXPECT_EQ(m.RowCount(), 9);
}

TEST_F(WorkspaceModel, HeaderClicksAndRebuildKeepTheSort) {
  TWorkspace w;
  w.RebuildColumns();
  for (const char* a : {"b", "c", "a"}) w.InsertRow(-1, Row({{0, a}, {1, a}}));
  EXPECT_FALSE(w.SortActive());
  w.RebuildColumns();  // no sort asked for: the collected order stays
  EXPECT_EQ(Column(w, 1), (std::vector<std::string>{"b", "c", "a"}));
  // With the default columns, visible column 1 is field 1; a first click sorts it ascending, a
  // second click on the same column descending.
  w.HeaderClick(1);
  EXPECT_EQ(Column(w, 1), (std::vector<std::string>{"a", "b", "c"}));
  w.HeaderClick(1);
  EXPECT_TRUE(w.SortDescending());
  EXPECT_EQ(Column(w, 1), (std::vector<std::string>{"c", "b", "a"}));
  w.InsertRow(-1, Row({{0, "d"}, {1, "d"}}));
  // Rebuilding applies the active sort again, so the new row "d" goes to the top of the descending
  // order.
  w.RebuildColumns();
  EXPECT_EQ(Column(w, 1), (std::vector<std::string>{"d", "c", "b", "a"}));
}

// ---- status group and the action protocol -------------------------------------------

TEST_F(WorkspaceModel, StatusTexts) {
  TWorkspace w;
  w.UpdateStatus(2, "ignore", "ignore");
  EXPECT_EQ(w.Status().entry[2], "0 items");
  for (const char* n : {"1", "2", "3"}) w.InsertRow(-1, Row({{0, n}}));
  w.SetChecked(0, false);
  w.SetHighlighted(2, true);
  w.SetProgress(40);
  w.UpdateStatus(1, "Reading files", "/music/a.mp3");
  // Row 0 is unchecked and row 2 highlighted: of 3 rows, 2 are selected, 1 unselected and 1
  // marked.
  EXPECT_EQ(w.Status().entry[2], "3 items (Selected: 2, Unselected: 1, Marked: 1)");
  EXPECT_EQ(w.Status().entry[0], "Progress: 40%");
  EXPECT_EQ(w.Status().entry[1], "State: busy");
  EXPECT_EQ(w.Status().entry[4], "Reading files");
  EXPECT_EQ(w.Status().entry[5], ".../music/a.mp3");
  EXPECT_TRUE(qln::ActionRunning());
  // A first argument of 2 keeps the action and item texts whatever is passed; 1 sets busy and the
  // global flag, and 0 sets idle and clears it.
  w.UpdateStatus(2, "ignore", "ignore");  // unchanged texts stay
  EXPECT_EQ(w.Status().entry[4], "Reading files");
  EXPECT_EQ(w.Status().entry[5], ".../music/a.mp3");
  // The hook judges whether a shortened item text fits; with six characters allowed, the entry
  // keeps the tail "/a.mp3", which is six characters long.
  w.CurrentItemFits = [](const std::string& s) { return s.size() <= 6; };
  w.UpdateStatus(0, "", "/music/a.mp3");
  EXPECT_EQ(w.Status().entry[5], ".../a.mp3");
  EXPECT_EQ(w.Status().entry[1], "State: idle");
  EXPECT_FALSE(qln::ActionRunning());
}

TEST_F(WorkspaceModel, AbortRequestOnlyWhileTheCommandIsVisible) {
  TWorkspace w;
  w.RequestAbort();
  EXPECT_FALSE(w.AbortRequested());
  EXPECT_FALSE(qln::CheckAbort(w));
  w.ShowAbortCommand(true);
  w.UpdateStatus(1, "x", "");
  w.SetProgress(50);
  w.RequestAbort();
  // The log is cleared just before the check, so its first entry can only come from the abort.
  ClearLog();
  EXPECT_TRUE(qln::CheckAbort(w));
  EXPECT_FALSE(w.AbortRequested());
  EXPECT_FALSE(w.AbortCommandVisible());
  EXPECT_EQ(w.Progress(), 0);
  EXPECT_FALSE(qln::ActionRunning());
  ASSERT_FALSE(LogEntries().empty());
  EXPECT_EQ(LogEntries().front().message, "Action aborted");
  EXPECT_EQ(LogEntries().front().level, LogWarning);
}

TEST_F(WorkspaceModel, BusyNowWarns) {
  qln::SetActionRunning(true);
  EXPECT_TRUE(qln::BusyNow());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Busy");
  qln::SetActionRunning(false);
  EXPECT_FALSE(qln::BusyNow());
}

namespace {
// Records each call as a text: "+?" and "+" for rows about to be inserted and inserted, "-?" and
// "-" for removal, "~" for changes, each followed by first:last row.
struct TRecorder : TWorkspaceObserver {
  std::vector<std::string> calls;
  void RowsAboutToBeInserted(int a, int b) override { Add("+?", a, b); }
  void RowsInserted(int a, int b) override { Add("+", a, b); }
  void RowsAboutToBeRemoved(int a, int b) override { Add("-?", a, b); }
  void RowsRemoved(int a, int b) override { Add("-", a, b); }
  void RowsChanged(int a, int b) override { Add("~", a, b); }
  void LayoutChanged() override { calls.push_back("layout"); }
  void ModelReset() override { calls.push_back("reset"); }
  void ColumnsChanged() override { calls.push_back("columns"); }
  void Add(const char* what, int a, int b) {
    calls.push_back(std::string(what) + std::to_string(a) + ":" + std::to_string(b));
  }
};
}  // namespace

TEST_F(WorkspaceModel, ObserversFollowEveryChange) {
  TWorkspace w;
  TRecorder rec;
  w.AddObserver(&rec);
  w.InsertRow(-1, Row({{0, "a"}}));
  w.InsertRow(0, Row({{0, "b"}}));
  w.SetField(1, 2, "t");
  w.SetChecked(0, false);
  w.SortByField(0, false);
  w.RemoveRow(0);
  w.RebuildColumns();
  w.ClearRows();
  // Both inserts report row 0, the second because it goes first; SetField on row 1 and SetChecked
  // on row 0 each report one changed row; ClearRows gives one reset, not per-row removals.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"+?0:0", "+0:0", "+?0:0", "+0:0", "~1:1",
                                                  "~0:0", "layout", "-?0:0", "-0:0", "columns",
                                                  "reset"}));
  w.RemoveObserver(&rec);
}

TEST_F(WorkspaceModel, ActiveWorkspaceRowAccess) {
  SetActiveWorkspace(nullptr);
  EXPECT_EQ(GetCellText(0, 0), "");
  SetCellText(0, 0, "x");  // nothing happens
  EXPECT_EQ(GetDataCount(), 0);
  {
    TWorkspace w;
    w.InsertRow(-1, Row({{0, "a.mp3"}, {3, "1000"}}));
    SetActiveWorkspace(&w);
    EXPECT_EQ(GetDataCount(), 1);
    SetCellText(0, 3, "90000");
    // The global accessors read and write the stored text, so the length comes back as "90000" and
    // not "1:30".
    EXPECT_EQ(GetCellText(0, 3), "90000");
    EXPECT_EQ(GetCellText(0, 0), "a.mp3");
    EXPECT_EQ(GetCellText(5, 0), "");
    EXPECT_EQ(GetCellText(0, 20), "");
  }
  EXPECT_EQ(ActiveWorkspace(), nullptr);  // a closed workspace is forgotten
}

TEST(FileDate, FastTextEqualsTheLocaleFormat) {
  // The row's date text is the locale's short date, a blank and its long time,
  // without the time at midnight; check the fast path against strftime.
  std::mt19937 rng(5);
  const char* locales[] = {"C", "en_US.UTF-8", "de_DE.UTF-8", "C.UTF-8"};
  for (const char* loc : locales) {
    if (!setlocale(LC_TIME, loc)) continue;
    for (int i = 0; i < 3000; ++i) {
      int64_t t = static_cast<int64_t>(rng() % 2000000000u) - 100000000;
      // For negative t the remainder is negative, as C++ division truncates toward zero, so t
      // still lands on a multiple of 86400, e.g. -100 becomes 0.
      if (i % 10 == 0) t -= t % 86400;  // some UTC midnights
      const time_t tt = static_cast<time_t>(t);
      struct tm tmv;
      ASSERT_TRUE(localtime_r(&tt, &tmv));
      // Midnight is judged in local time, since a UTC midnight is a local midnight only where the
      // offset is zero.
      const bool midnight = tmv.tm_hour == 0 && tmv.tm_min == 0 && tmv.tm_sec == 0;
      std::string fmt = nl_langinfo(D_FMT);
      if (!midnight) (fmt += " ") += nl_langinfo(T_FMT);
      char buf[128];
      const size_t n = strftime(buf, sizeof buf, fmt.c_str(), &tmv);
      ASSERT_EQ(ws::FileDateText(t), std::string(buf, n)) << loc << " " << t;
      ASSERT_EQ(ws::ParseFileDateText(ws::FileDateText(t)).has_value(), true) << loc << " " << t;
    }
  }
  // LC_TIME goes back to "C" so later tests do not run under the last locale tried.
  setlocale(LC_TIME, "C");
}
