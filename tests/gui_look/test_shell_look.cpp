/*
 * Checks the look of the shell's widgets. It covers the star field's stars, timers and credits
 * line, the splash window's stages, opacity and instance marker, and how the interface font
 * spreads through windows. It also checks how language packs fill item lists and column captions,
 * and that the German pack matches the English one text for text. The fixture loads the English
 * pack before each test and again after it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "looktestutil.h"
#include "settings/gui/packapplier.h"
#include "settings/gui/skinapplier.h"
#include "settings/languagepack.h"
#include "settings/skin.h"
#include "shell/gui/interfacefont.h"
#include "shell/gui/splash.h"
#include "shell/gui/starfield.h"

using namespace qln;
using namespace qln::test;

namespace {

class ShellLook : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetAppPath(QUILLON_PROGRAM_DIR);
    LoadLanguagePack(LanguagePackFile("English"));
  }
  // Reloading English here keeps a test that switched to German from leaving it loaded for the
  // next.
  void TearDown() override {
    LoadLanguagePack(LanguagePackFile("English"));
    SetAppPath({});
  }
};

TEST_F(ShellLook, StarField) {
  TStarField box;
  box.resize(400, 200);
  // The field holds 100 stars at depths 1 to 10; more than three distinct depths shows the depths
  // are spread out.
  ASSERT_EQ(box.Stars().size(), 100u);
  std::set<int> depths;
  for (const auto& s : box.Stars()) {
    EXPECT_GE(s.depth, 1);
    EXPECT_LE(s.depth, 10);
    depths.insert(s.depth);
  }
  EXPECT_GT(depths.size(), 3u);
  EXPECT_EQ(TStarField::StarGrey(1), 230);  // near stars bright
  EXPECT_EQ(TStarField::StarGrey(10), 5);
  // One tick of depth d moves only the stars of that depth, one pixel left.
  const auto before = box.Stars();
  box.Tick(3);
  for (size_t i = 0; i < before.size(); ++i) {
    const int dx = before[i].depth == 3 ? -1 : 0;
    EXPECT_EQ(box.Stars()[i].x, before[i].x + dx);
  }
  // Stars that drift out on the left come back on the right.
  for (int t = 0; t < 1000; ++t)
    for (int d = 1; d <= 10; ++d) box.Tick(d);
  // After 1000 rounds of every depth, each star has stepped 1000 pixels left, far past a 400-pixel
  // width, so x staying at -5 or more shows stars re-entering on the right.
  for (const auto& s : box.Stars()) {
    EXPECT_GE(s.x, -5);
    EXPECT_LT(s.y, 200);
  }
  // The 30 ms timer scrolls the credits.
  box.SetCredits("Quillon");
  const int x = box.TextOffset();
  // Tick(2) moves the credits one pixel and Tick(5) leaves them.
  box.Tick(2);
  EXPECT_EQ(box.TextOffset(), x - 1);
  box.Tick(5);
  EXPECT_EQ(box.TextOffset(), x - 1);
  // Ten timers of 15, 30, ... 150 ms, all stopped when the page is left.
  const QList<QTimer*> timers = box.findChildren<QTimer*>();
  ASSERT_EQ(timers.size(), 10);
  std::set<int> intervals;
  for (QTimer* t : timers) intervals.insert(t->interval());
  EXPECT_EQ(intervals, (std::set<int>{15, 30, 45, 60, 75, 90, 105, 120, 135, 150}));
  box.Start();
  EXPECT_TRUE(box.Running());
  box.Stop();
  EXPECT_FALSE(box.Running());
  EXPECT_EQ(CreditsLine("Quillon", "(c) us", "GPL", "https://x", "a@b", {"Qt", "pugixml"}),
            "Quillon  ::  (c) us - GPL  ::  https://x  ::  a@b  ::  Qt  ::  pugixml");
}

TEST_F(ShellLook, SplashStagesAndMarker) {
  TSplashForm splash;
  // The status text is spaced letter by letter, and each Stage call replaces it.
  EXPECT_EQ(splash.StatusText(), "I n i t i a l i z i n g . . .");
  EXPECT_FALSE(splash.StageShown(1));
  splash.Stage(1);
  EXPECT_TRUE(splash.StageShown(1));
  EXPECT_EQ(splash.StatusText(), "L o a d i n g . . .");
  splash.Stage(2);
  EXPECT_EQ(splash.StatusText(), "S t a r t i n g . . .");
  splash.Stage(3);
  EXPECT_TRUE(splash.StageShown(3));
  // 175 of 255 is about 0.686, checked to within 0.01.
  EXPECT_NEAR(splash.windowOpacity(), 175.0 / 255.0, 0.01);
  EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
  bool other = true;
  // With no other instance holding the marker, acquiring succeeds and reports none; releasing it
  // lets later tests acquire it again.
  EXPECT_TRUE(AcquireInstanceMarker(other));
  EXPECT_FALSE(other);
  ReleaseInstanceMarker();
  // The program's picture: white is transparent.
  const QImage pic = ProgramPicture(64).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(pic.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(pic.pixel(32, 10)), 255);
}

TEST_F(ShellLook, InterfaceFontReachesEveryWindowButTheSplashAndFixedLabels) {
  // A distinct hot text colour lets the italic label's recolouring be told apart from the default
  // palette.
  SkinState().SkinHotTextColor = MakeSkinColor(200, 10, 10);
  QWidget about;
  about.setObjectName("Form13");
  auto* fixed = new QLabel("Quillon", &about);
  fixed->setObjectName("Label1");
  QFont big = fixed->font();
  big.setPointSize(30);
  fixed->setFont(big);
  auto* own = new QLabel("own", &about);
  own->setObjectName("Label2");
  QFont bold = own->font();
  bold.setBold(true);
  bold.setPointSize(7);
  own->setFont(bold);
  auto* italic = new QLabel("hint", &about);
  QFont it = italic->font();
  it.setItalic(true);
  italic->setFont(it);
  auto* symbol = new QLabel("6", &about);
  symbol->setFont(QFont("Webdings", 9));
  auto* inherits = new QLabel("plain", &about);
  TSplashForm splash;
  const QFont splashFont = splash.font();

  // The splash is passed in too, yet its font must equal the copy taken before.
  SetInterfaceFont(FontFromSettings("DejaVu Serif", 13, ""));
  ApplyInterfaceFont({&about, &splash});
  EXPECT_EQ(about.font().pointSize(), 13);
  EXPECT_EQ(inherits->font().pointSize(), 13);
  EXPECT_EQ(fixed->font().pointSize(), 30);       // the about box's fixed label
  EXPECT_EQ(own->font().pointSize(), 13);         // name and size follow...
  EXPECT_TRUE(own->font().bold());                // ...its style stays
  EXPECT_EQ(symbol->font().family(), "Webdings");  // the symbol font stays
  EXPECT_EQ(italic->palette().color(QPalette::WindowText), QColor(200, 10, 10));
  EXPECT_EQ(splash.font(), splashFont);
  // Resets the skin state so the hot colour does not reach later tests.
  SkinState() = TSkinState{};
}

// The item lists and columns set from language texts, in English and German.
TEST_F(ShellLook, ListsFromLanguageTexts) {
  QWidget form3;
  form3.setObjectName("Form3");
  auto* sets = new QComboBox(&form3);
  sets->setObjectName("FlatComboBox4");
  sets->addItems({"a", "b", "c"});
  sets->setCurrentIndex(2);
  auto* fields = new QComboBox(&form3);
  fields->setObjectName("FlatComboBox15");
  auto* columns = new QTreeWidget(&form3);
  columns->setObjectName("ListView4");
  // Captions follow the id stored in Qt::UserRole, not the row, so the ids are listed out of order
  // here.
  for (int id : {10001, 10000}) {
    auto* item = new QTreeWidgetItem(columns, {"?"});
    item->setData(0, Qt::UserRole, id);
  }
  auto* places = new QTreeWidget(&form3);
  places->setObjectName("ListView1");
  QWidget form2;
  form2.setObjectName("Form2");
  auto* tracks = new QTreeWidget(&form2);
  tracks->setObjectName("ListView2");

  LoadLanguagePack(LanguagePackFile("German"));
  // Expects 5, as many lists as the two windows hold; the combo's selection at index 2 must
  // survive the refill.
  EXPECT_EQ(ApplyLanguageTextLists({&form3, &form2}), 5);
  EXPECT_EQ(sets->itemText(0).toStdString(), "alle Einträge");
  EXPECT_EQ(sets->itemText(2).toStdString(), "ausgewählte Einträge");
  EXPECT_EQ(sets->currentIndex(), 2);  // kept
  // The empty combo is filled to 20 entries, and tracks gets 6 columns although it had none.
  EXPECT_EQ(fields->count(), 20);
  EXPECT_EQ(fields->itemText(1).toStdString(), "Interpret");
  EXPECT_EQ(columns->topLevelItem(0)->text(0).toStdString(), "Interpret");  // by column id
  EXPECT_EQ(columns->topLevelItem(1)->text(0).toStdString(), "Dateiname");
  EXPECT_EQ(places->headerItem()->text(1).toStdString(), "Ordner");
  EXPECT_EQ(tracks->columnCount(), 6);
  EXPECT_EQ(tracks->headerItem()->text(0).toStdString(), "Titelnummer");

  LoadLanguagePack(LanguagePackFile("English"));
  ApplyLanguageTextLists({&form3, &form2});
  EXPECT_EQ(sets->itemText(0).toStdString(), "all items");
  EXPECT_EQ(sets->currentIndex(), 2);
  EXPECT_EQ(tracks->headerItem()->text(0).toStdString(), "Track");
}

TEST_F(ShellLook, ListPropertiesByName) {
  QComboBox box;
  // Lines may end in CR LF or LF; both split, giving three items.
  EXPECT_TRUE(SetListPropertyByName(&box, "Items", "eins\r\nzwei\ndrei"));
  EXPECT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemText(1), "zwei");
  QTreeWidget list;
  EXPECT_TRUE(SetListPropertyByName(&list, "Columns", "Name\nWert"));
  EXPECT_EQ(list.headerItem()->text(1), "Wert");
  QLabel label;
  // A label has no list to set, so the call reports false.
  EXPECT_FALSE(SetListPropertyByName(&label, "Items", "x"));
}

// The German pack is complete: every text translated, placeholders as in English.
TEST_F(ShellLook, GermanPackIsComplete) {
  const TLanguagePack en = ReadLanguagePack(LanguagePackFile("English"));
  const TLanguagePack de = ReadLanguagePack(LanguagePackFile("German"));
  // Each "%s" is collected together with the digits after it. For example, "%s12 of %s" gives
  // {"%s12", "%s"}. The multiset keeps duplicates, so a pack that drops one of two equal
  // placeholders fails.
  auto placeholders = [](const std::string& t) {
    std::multiset<std::string> found;
    for (size_t at = t.find("%s"); at != std::string::npos; at = t.find("%s", at + 2)) {
      size_t end = at + 2;
      while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
      found.insert(t.substr(at, end - at));
    }
    return found;
  };
  int same = 0;
  for (int i = 0; i < kLanguageTextCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(de.texts[static_cast<size_t>(i)].empty());
    EXPECT_EQ(placeholders(de.texts[static_cast<size_t>(i)]),
              placeholders(en.texts[static_cast<size_t>(i)]));
    same += de.texts[static_cast<size_t>(i)] == en.texts[static_cast<size_t>(i)];
  }
  EXPECT_LT(same, 25);  // names like "ID3v1", "MD5", "Genre" stay as they are
  // Every caption the German pack sets has an English one to switch back to.
  EXPECT_EQ(de.windowProperties.size(), en.windowProperties.size());
  EXPECT_EQ(de.workspaceProperties.size(), en.workspaceProperties.size());
  // The German pack points at its own start page but at the English help file.
  EXPECT_NE(de.startPage.find("German/intro.html"), std::string::npos);
  EXPECT_NE(de.helpFile.find("English/help.html"), std::string::npos);
}

}  // namespace
