// Search rules, list.ini and the workspace's settings keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "settings/xmlconfig.h"
#include "testutil.h"
#include "workspace/persistence.h"
#include "workspace/search.h"
#include "common/action.h"
#include "common/uihost.h"
#include "workspace/wshelpers.h"
#include "wstestutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Three rows: the Beatles rows differ in title, the Stones row shares "Live" with row 1, field 14
// holds "ÄRGER" and "ärger" to test folding beyond a-z, and row 1 has no folder in field 13.
class SearchRows : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWorkspaceTexts();
    SetUIHost(&host);
    qln::SetActionRunning(false);
    w.InsertRow(-1, Row({{0, "01.mp3"}, {1, "The Beatles"}, {2, "Help"}, {3, "90000"},
                         {4, "123456"}, {13, "/music/beatles/"}}));
    w.InsertRow(-1, Row({{0, "02.mp3"}, {1, "The Beatles"}, {2, "Live at the BBC"},
                         {3, "61000"}, {14, "ÄRGER"}}));
    w.InsertRow(-1, Row({{0, "03.mp3"}, {1, "Stones"}, {2, "Live"}, {13, "/music/live/"},
                         {14, "ärger"}}));
  }
  void TearDown() override { SetUIHost(nullptr); }
  std::vector<int> Hits(const std::string& text, bool orMode = false, bool cs = false) {
    // The options are given as {case-sensitive, or-mode}; Hits returns the indices of the matching
    // rows in ascending order.
    TRowMatcher m(text, {cs, orMode});
    std::vector<int> rows;
    for (int r = 0; r < w.RowCount(); ++r)
      if (m.Matches(w, r)) rows.push_back(r);
    return rows;
  }
  TFakeHost host;
  TWorkspace w;
};

}  // namespace

TEST_F(SearchRows, WordsAndCombinations) {
  struct {
    std::string text;
    bool orMode, caseSensitive;
    std::vector<int> rows;
  } cases[] = {
      {"beatles live", false, false, {1}},
      {"beatles live", true, false, {0, 1, 2}},
      {"BEATLES", false, true, {}},       // case-sensitive: the letters must match
      {"Beatles", false, true, {0, 1}},
      {"90000", false, false, {0}},       // the raw length in milliseconds
      {"1:30", false, false, {}},         // not its shown form
      {"123456", false, false, {0}},      // the raw size in bytes
      {"beatles  help", true, false, {0, 1, 2}},  // two blanks: an empty word matches all
      {"beatles  help", false, false, {0}},
      {"ärger", false, false, {2}},       // only a-z are folded: ä is not Ä
      {"h?lp", false, false, {0}},        // "?" is one character
      {"the*bbc", false, false, {1}},     // "*" inside a word
      {"mp3 /music/", false, false, {0, 2}},  // the blank before each field is part of the text
      {" 02.mp3", false, false, {1}},   // a leading blank adds an empty word (matches all)
      {" 02.mp3", true, false, {0, 1, 2}},
      {"nothing", false, false, {}},
  };
  // In and-mode every word must match: "beatles live" hits only row 1, since row 0 lacks "live"
  // and row 2 lacks "beatles"; in or-mode one word is enough, so all three rows match.
  for (const auto& c : cases)
    EXPECT_EQ(Hits(c.text, c.orMode, c.caseSensitive), c.rows) << "'" << c.text << "'";
}

TEST_F(SearchRows, SearchAgainAndTheQuestionAtTheEnd) {
  TSearchState s;
  s.text = "beatles";
  EXPECT_EQ(s.Search(w), 0);
  EXPECT_TRUE(w.Highlighted(0));
  // SearchAgain goes on after the last hit and moves the highlight from row 0 to row 1.
  EXPECT_EQ(s.SearchAgain(w), 1);
  EXPECT_FALSE(w.Highlighted(0));
  EXPECT_TRUE(w.Highlighted(1));
  host.answer = mrNo;
  // Past the last hit the host asks whether to start again at the top; the answer No ends the
  // search with -1.
  EXPECT_EQ(s.SearchAgain(w), -1);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Search again from the top?");
  host.answer = mrYes;
  EXPECT_EQ(s.SearchAgain(w), 0);  // from the first row again
  EXPECT_EQ(s.lastHit, 0);
  s.text = "zzz";
  // The three boxes are one from the No, one from the Yes and one now; with the answer still Yes
  // the search starts over once and then gives up with -1 instead of asking again.
  EXPECT_EQ(s.Search(w), -1);  // asked once, no endless repeat
  EXPECT_EQ(host.boxes.size(), 3u);
}

TEST(ListIni, KeysInOrderAndCut) {
  TWorkspace w;
  TRowValues a;
  for (int f = 0; f < kFieldCount; ++f) {
    char value[8];
    std::snprintf(value, sizeof value, "v%d", f);
    a.field[static_cast<size_t>(f)] = value;
  }
  a.field[0] = "a.mp3";
  a.field[14] = std::string(300, 'c');
  a.field[2] = "two\nlines";
  w.InsertRow(-1, a);
  w.InsertRow(-1, Row({{0, "b.mp3"}}));
  w.SetChecked(1, false);
  const std::string text = ListIniText(w);
  std::vector<std::string> lines;
  size_t s = 0;
  for (size_t e; (e = text.find('\n', s)) != std::string::npos; s = e + 1)
    lines.push_back(text.substr(s, e - s));
  // Each row writes caption, checked, 20 subitems and subitems.count, 23 lines, so two rows give
  // 46 lines between "[Data]" and "Items.count".
  ASSERT_EQ(lines.size(), 1u + 2 * 23 + 1);
  EXPECT_EQ(lines[0], "[Data]");
  EXPECT_EQ(lines[1], "Item[0].caption=a.mp3");
  EXPECT_EQ(lines[2], "Item[0].checked=1");
  EXPECT_EQ(lines[3], "Item[0].subitems[0]=a.mp3");
  // A line break inside a value becomes a blank, so each value stays on one line.
  EXPECT_EQ(lines[5], "Item[0].subitems[2]=two lines");
  EXPECT_EQ(lines[3 + 14], "Item[0].subitems[14]=" + std::string(255, 'c'));
  EXPECT_EQ(lines[23], "Item[0].subitems.count=20");
  EXPECT_EQ(lines[25], "Item[1].checked=0");
  EXPECT_EQ(lines.back(), "Items.count=2");

  TTempDir dir;
  ASSERT_TRUE(WriteListIni(w, dir.File("list.ini")));
  // The file holds exactly the bytes of ListIniText, with no header and no other line ends.
  EXPECT_EQ(ReadFileBytes(dir.File("list.ini")), text);
}

TEST(WorkspaceState, SortAndViewComeBack) {
  SetWorkspaceTexts();
  TTempDir dir;
  const std::string file = dir.File("data.xml");
  const std::string prefix = "qln.tester";
  {
    TWorkspace w;
    w.RebuildColumns();
    // Two clicks on column 2 leave an active descending sort on it, which the save stores.
    w.HeaderClick(2);
    w.HeaderClick(2);
    TWorkspaceViewState state;
    state.details = false;
    state.icons = true;
    TXMLConfig config(file);
    SaveWorkspaceState(config, prefix, w, state, {"a.qln", "b.qln"});
  }
  // The rows are filled before loading, so the loaded sort is applied to them at once, giving c,
  // b, a.
  TWorkspace w;
  for (const char* t : {"b", "c", "a"}) w.InsertRow(-1, Row({{0, t}, {2, t}}));
  TWorkspaceViewState state;
  std::vector<std::string> templates = {"b.qln"};
  {
    TXMLConfig config(file);
    EXPECT_EQ(config.ReadString(prefix + ".form1.listview2.sortcolumn"), "2");
    LoadWorkspaceState(config, prefix, w, state, templates);
  }
  EXPECT_TRUE(state.icons);
  EXPECT_FALSE(state.details);
  // The stored names are merged into the names already present: "b.qln" stays first and is not
  // repeated, and "a.qln" is added after it.
  EXPECT_EQ(templates, (std::vector<std::string>{"b.qln", "a.qln"}));
  EXPECT_EQ(w.SortColumn(), 2);
  EXPECT_TRUE(w.SortDescending());
  EXPECT_EQ(w.GetField(0, 2), "c");
  EXPECT_EQ(w.GetField(2, 2), "a");

  // Nothing stored: Details on, first column, ascending, the collected order kept.
  TTempDir empty;
  TXMLConfig none(empty.File("data.xml"));
  TWorkspace v;
  for (const char* t : {"b", "a"}) v.InsertRow(-1, Row({{0, t}}));
  TWorkspaceViewState fresh;
  std::vector<std::string> t2;
  LoadWorkspaceState(none, prefix, v, fresh, t2);
  EXPECT_TRUE(fresh.details);
  // With nothing stored no sort becomes active, so the rows keep their insert order b, a.
  EXPECT_FALSE(v.SortActive());
  EXPECT_EQ(v.GetField(0, 0), "b");
}

TEST(SearchRowsFast, SameAnswersAsMatchingTheWholeRowText) {
  // Rows are decided from per-text answers where that is enough; this must give
  // exactly what matching the joined row text gives.
  std::mt19937 rng(3);
  const char* words[] = {"ab", "ba", "abc", "x y", "A", "b", "", "12", "Ä", "c?d", "1:2"};
  TWorkspace w;
  for (int i = 0; i < 300; ++i) {
    TRowValues v;
    for (int f = 0; f < kFieldCount; ++f) {
      std::string t = words[rng() % 11];
      if (rng() % 2) t += words[rng() % 11];
      v.field[static_cast<size_t>(f)] = t;
    }
    v.field[3] = std::to_string(rng() % 3000);
    v.field[10] = std::to_string(rng() % 30);
    v.fileTime = 1000000000 + static_cast<int64_t>(rng() % 100000);
    v.field[8] = ws::FileDateText(*v.fileTime);
    w.InsertRow(-1, v);
  }
  const char* pieces[] = {"ab", "b", "a?", "?b", "12", "2", "x", "y", "*", "c?d", "a*c",
                          "0", "/", ":", "", "ä", "A", "b*a", "?"};
  int hits = 0, misses = 0;
  for (int k = 0; k < 400; ++k) {
    std::string text = pieces[rng() % 19];
    // Zero to two more pieces are joined by blanks; the empty piece makes a double blank and so an
    // empty word.
    for (int n = rng() % 3; n > 0; --n) (text += ' ') += pieces[rng() % 19];
    for (bool orMode : {false, true})
      for (bool cs : {false, true}) {
        TRowMatcher fast(text, {cs, orMode}), plain(text, {cs, orMode});
        for (int r = 0; r < w.RowCount(); ++r) {
          std::string row;
          // The reference text puts a blank before every field; the per-field fast path must agree
          // with matching this joined text.
          for (int f = 0; f < kFieldCount; ++f) (row += ' ') += w.GetField(r, f);
          const bool hit = plain.MatchesText(row);
          (hit ? hits : misses)++;
          ASSERT_EQ(fast.Matches(w, r), hit)
              << "'" << text << "' or=" << orMode << " cs=" << cs << " row " << row;
        }
      }
  }
  // 400 texts × 4 option pairs × 300 rows give 480000 checks; requiring over 10000 of each outcome
  // shows the random data exercise both answers.
  EXPECT_GT(hits, 10000);
  EXPECT_GT(misses, 10000);
}

TEST(ColumnsList, StoredOrderAndFlagsComeBackWhole) {
  SetWorkspaceTexts();
  TTempDir dir;
  const std::string prefix = "qln.tester";
  {
    TXMLConfig config(dir.File("data.xml"));
    std::vector<TColumnEntry> cols = DefaultColumns();
    std::swap(cols[0], cols[18]);  // File owner first, Artist last
    cols[0].shown = true;
    cols[18].shown = false;
    SaveColumnsList(config, prefix, cols);
    // Position keys hold the column id, while the checked key is named by the id; "-1" stands for
    // shown.
    EXPECT_EQ(config.ReadString(prefix + ".form3.columns.i0.item"), "10019");
    EXPECT_EQ(config.ReadString(prefix + ".form3.columns.i10019.checked"), "-1");
  }
  TXMLConfig config(dir.File("data.xml"));
  std::vector<TColumnEntry> cols;
  LoadColumnsList(config, prefix, cols);
  ASSERT_EQ(cols.size(), 19u);
  EXPECT_EQ(cols[0].id, 10019);
  EXPECT_TRUE(cols[0].shown);
  EXPECT_EQ(cols[18].id, 10001);
  EXPECT_FALSE(cols[18].shown);
  EXPECT_EQ(cols[18].caption, "Artist");
  // Damaged: a duplicate, an unknown number and a text; the list stays whole.
  config.WriteValue(prefix + ".form3.columns.i1.item", "10019");
  config.WriteValue(prefix + ".form3.columns.i2.item", "12345");
  config.WriteValue(prefix + ".form3.columns.i3.item", "abc");
  config.WriteValue(prefix + ".form3.columns.i10005.checked", "maybe");
  LoadColumnsList(config, prefix, cols);
  ASSERT_EQ(cols.size(), 19u);
  std::vector<int> ids;
  for (const auto& c : cols) ids.push_back(c.id);
  std::sort(ids.begin(), ids.end());
  // Sorted, the ids must be exactly 10001 to 10019, so each id appears once: the duplicate did not
  // double an entry and none was lost.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], 10001 + i);
  // The undamaged first position still decides which column leads.
  EXPECT_EQ(cols[0].id, 10019);
  // Nothing stored: the defaults.
  TTempDir empty;
  TXMLConfig none(empty.File("data.xml"));
  LoadColumnsList(none, prefix, cols);
  const auto defaults = DefaultColumns();
  for (size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(cols[i].id, defaults[i].id);
    EXPECT_EQ(cols[i].shown, defaults[i].shown);
  }
}
