/*
 * Drives the search window against a workspace of four rows added in SetUp, as a user would. Find
 * writes the text, the all-words or any-word choice and the case box into the form, then returns
 * the row Search reports. A hit leaves just that row highlighted. A miss asks the host one
 * question, which is recorded in host.asked and answered from host.answers. SearchAgain continues
 * after the last hit and wraps to the top only after a Yes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "common/helpers.h"
#include "looktestutil.h"
#include "settings/languagepack.h"
#include "workspace/gui/searchform.h"
#include "workspace/workspace.h"

using namespace qln;
using namespace qln::test;

namespace {

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetAppPath(QUILLON_PROGRAM_DIR);
    LoadLanguagePack(LanguagePackFile("English"));
    SetUIHost(&host);
    // InsertRow(-1, ...) appends, so the rows are 0 to 3 in call order, and every expected row
    // below relies on that.
    Add("a.mp3", "The Beatles", "Live at the BBC", "90000");
    Add("b.mp3", "The Beatles", "Abbey Road", "120000");
    Add("c.ogg", "Queen", "Live Killers", "1000");
    Add("d.flac", "Motörhead", "Überkill", "5000");
    // The form reaches the workspace through this provider; NoWorkspaceDoesNothing swaps in one
    // that yields null.
    form.WorkspaceProvider = [this] { return &ws; };
  }
  void TearDown() override {
    SetUIHost(nullptr);
    SetAppPath({});
  }
  // Length is stored as raw text, so "90000" matches row 0 while "1:30" matches nothing.
  void Add(const char* name, const char* artist, const char* title, const char* length) {
    TRowValues v;
    v.field[fiFilename] = name;
    v.field[fiArtist] = artist;
    v.field[fiTitle] = title;
    v.field[fiLength] = length;
    v.field[fiFiletype] = CutExtension(name);
    v.field[fiPath] = "/music/";
    ws.InsertRow(-1, v);
  }
  // RadioButton1 selects all words and RadioButton2 any word; CheckBox2 carries case sensitivity;
  // the result is the hit's row, or -1.
  int Find(const char* text, bool orMode = false, bool caseSensitive = false) {
    form.Edit1()->setText(QString::fromUtf8(text));
    (orMode ? form.RadioButton2() : form.RadioButton1())->setChecked(true);
    form.CheckBox2()->setChecked(caseSensitive);
    return form.Search();
  }
  // Rows are collected in ascending order, so a single hit compares equal to a one-element vector.
  std::vector<int> Highlighted() {
    std::vector<int> h;
    for (int r = 0; r < ws.RowCount(); ++r)
      if (ws.Highlighted(r)) h.push_back(r);
    return h;
  }

  TScriptedHost host;
  TWorkspace ws;
  TForm7 form;
};

TEST_F(Search, WindowAsDesigned) {
  EXPECT_EQ(form.objectName(), "Form7");
  EXPECT_TRUE(form.RadioButton1()->isChecked());
  EXPECT_FALSE(form.CheckBox2()->isChecked());
  EXPECT_FALSE(form.isModal());
  EXPECT_EQ(form.windowTitle(), "Quillon");
}

TEST_F(Search, AndOrAndCase) {
  struct TCase {
    const char* text;
    bool orMode, caseSensitive;
    int found;
  };
  // Every case runs on the same four rows; found is the expected row, or -1 when the search must
  // end in the question.
  const TCase cases[] = {
      {"beatles live", false, false, 0},   // both words, in different fields
      {"abbey beatles", false, false, 1},
      {"queen abbey", false, false, -1},   // no row holds both
      {"queen abbey", true, false, 1},     // either: the first row that has one
      {"killers", false, false, 2},
      {"killers", false, true, -1},        // case-sensitive
      {"Killers", false, true, 2},
      {"90000", false, false, 0},          // the raw length, not 1:30
      {"1:30", false, false, -1},
      {"a  queen", true, false, 0},        // an empty word matches every row
      {"ÜBERKILL", false, false, 3},       // the row folds to upper case too
      {"überkill", false, false, -1},      // only a-z are folded
      {"Überkill", false, false, 3},
      {"/music/ d.flac", false, false, 3}, // folder and name are fields too
      {"l?ve", false, false, 0},           // mask characters work inside a word
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    host.asked.clear();
    EXPECT_EQ(Find(c.text, c.orMode, c.caseSensitive), c.found);
    if (c.found >= 0) {
      EXPECT_EQ(Highlighted(), std::vector<int>{c.found});
      EXPECT_TRUE(host.asked.empty());
    } else {
      ASSERT_EQ(host.asked.size(), 1u);  // "Search" from the top asks once
      EXPECT_EQ(host.asked[0], LanguageText(107));
    }
  }
}

TEST_F(Search, SearchAgainWrapsAfterTheQuestion) {
  std::vector<int> found;
  // Records each announced row; the call answered No announces none, so four calls leave three
  // entries.
  QObject::connect(&form, &TForm7::RowFound, [&](TWorkspace*, int row) { found.push_back(row); });
  EXPECT_EQ(Find("beatles"), 0);
  EXPECT_EQ(form.SearchAgain(), 1);
  EXPECT_EQ(Highlighted(), std::vector<int>{1});
  // Past the last hit: the question; No leaves the highlight where it was.
  host.answers = {mrNo};
  // Row 1 is the last Beatles row, so the search runs off the end and asks; No makes it return -1.
  EXPECT_EQ(form.SearchAgain(), -1);
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0], "No more matches were found. Search again from the first item?");
  EXPECT_EQ(Highlighted(), std::vector<int>{1});
  // Yes starts again at the first row.
  host.answers = {mrYes};
  EXPECT_EQ(form.SearchAgain(), 0);
  EXPECT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(form.State().lastHit, 0);
  EXPECT_EQ(found, (std::vector<int>{0, 1, 0}));
}

TEST_F(Search, LastHitAtTheLastRow) {
  // The lowercase umlaut is not folded, so this misses and asks; the next search hits row 3, the
  // last row.
  EXPECT_EQ(Find("überkill"), -1);
  EXPECT_EQ(Find("Überkill"), 3);
  host.asked.clear();
  host.answers = {mrYes};
  // From the top again: the same row, found after the question.
  EXPECT_EQ(form.SearchAgain(), 3);
  // Nothing follows row 3, so the question comes at once, and Yes restarts at row 0 and reaches
  // row 3 again.
  EXPECT_EQ(host.asked.size(), 1u);
}

TEST_F(Search, CommandOpensTheWindowWhileTheTextIsEmpty) {
  form.hide();
  form.Edit1()->clear();
  // With an empty text the command only shows the window; with text it searches, highlights row 2
  // and leaves the window hidden.
  form.SearchAgainCommand();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(Highlighted().empty());
  form.hide();
  form.Edit1()->setText("queen");
  form.SearchAgainCommand();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Highlighted(), std::vector<int>{2});
}

TEST_F(Search, NoWorkspaceDoesNothing) {
  // A null workspace makes both searches return -1 without asking anything.
  form.WorkspaceProvider = [] { return static_cast<TWorkspace*>(nullptr); };
  form.Edit1()->setText("beatles");
  EXPECT_EQ(form.Search(), -1);
  EXPECT_EQ(form.SearchAgain(), -1);
  EXPECT_TRUE(host.asked.empty());
}

TEST_F(Search, TheQuestionInGerman) {
  LoadLanguagePack(LanguagePackFile("German"));
  EXPECT_EQ(Find("nirgends"), -1);
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0],
            "Es wurden keine weiteren Treffer gefunden. Erneut beim ersten Eintrag beginnen?");
  LoadLanguagePack(LanguagePackFile("English"));
}

}  // namespace
