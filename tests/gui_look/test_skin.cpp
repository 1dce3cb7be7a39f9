/*
 * Applies the QLN and Forest skins from the source tree to a window of marked controls and to a
 * workspace's list, action bar and progress bar. Only controls whose stored accent equals the
 * colour being replaced are recoloured. The last ApplySkin argument chooses whether that colour is
 * the current accent or the design one. Missing bitmaps are logged, and the parts they feed keep
 * the previous look. A folder without a skin file leaves everything unchanged.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "looktestutil.h"
#include "settings/gui/skinapplier.h"
#include "settings/languagepack.h"
#include "settings/skin.h"

using namespace qln;
using namespace qln::test;

namespace {

const std::string kSkins = std::string(QUILLON_SOURCE_DIR) + "/data/skins/";
// These are the accents the two skins are expected to set; 47, 74, 122 in hex is the #2f4a7a the
// style sheet must contain.
constexpr TSkinColor kQlnAccent = MakeSkinColor(47, 74, 122);
constexpr TSkinColor kForestAccent = MakeSkinColor(38, 96, 64);
// A colour no skin here uses, marking a control whose accent must stay as set.
constexpr TSkinColor kOther = MakeSkinColor(10, 20, 30);

class Skins : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetAppPath(QUILLON_PROGRAM_DIR);
    LoadLanguagePack(LanguagePackFile("English"));
    ClearLog();
    SkinState() = TSkinState{};
    window.setObjectName("Form3");
    auto* v = new QVBoxLayout(&window);
    accentShape = new QFrame(&window);
    accentShape->setObjectName("Shape1");
    otherShape = new QFrame(&window);
    otherShape->setObjectName("Shape2");
    plain = new QFrame(&window);
    accentLabel = new QLabel("x", &window);
    for (QWidget* w : {static_cast<QWidget*>(accentShape), static_cast<QWidget*>(otherShape),
                       static_cast<QWidget*>(plain), static_cast<QWidget*>(accentLabel)})
      v->addWidget(w);
    // Only accentShape and accentLabel start in the design accent; plain has no accent and serves
    // as the control that must stay untouched.
    SetAccentColor(accentShape, kDesignAccentColor);
    SetAccentColor(accentLabel, kDesignAccentColor);
    SetAccentColor(otherShape, kOther);
    plainColor = plain->palette().color(QPalette::Window);

    bar = new QScrollArea(&workspace);
    list = new QTreeView(&workspace);
    progress = new QProgressBar(&workspace);
    targets.actionBar = bar;
    targets.list = list;
    targets.progress = progress;
    // Counts the non-null status and icon pictures handed over, one of each per applied skin in
    // the first test.
    targets.setGroupPictures = [this](const QPixmap* status, const QPixmap* icon) {
      statusPictures += status ? 1 : 0;
      icons += icon ? 1 : 0;
    };
  }
  void TearDown() override {
    SkinState() = TSkinState{};
    SetAppPath({});
  }
  // Reads the accent stored on w; a control without one fails the expectation and yields 0.
  TSkinColor Accent(QWidget* w) {
    TSkinColor c = 0;
    EXPECT_TRUE(AccentColorOf(w, c));
    return c;
  }

  QWidget window, workspace;
  QFrame *accentShape, *otherShape, *plain;
  QLabel* accentLabel;
  QColor plainColor;
  QScrollArea* bar;
  QTreeView* list;
  QProgressBar* progress;
  TSkinTargets targets;
  int statusPictures = 0, icons = 0;
};

TEST_F(Skins, RecolourOnlyAccentColouredControls) {
  // With false, recolouring starts from the design accent, which the result reports as oldAccent.
  TSkinApplyResult r = ApplySkin(kSkins + "QLN", {&window}, {targets}, false);
  ASSERT_TRUE(r.applied);
  EXPECT_EQ(r.oldAccent, kDesignAccentColor);
  EXPECT_EQ(SkinState().SkinAccentColor, kQlnAccent);
  EXPECT_EQ(Accent(accentShape), kQlnAccent);
  EXPECT_EQ(accentShape->palette().color(QPalette::Window), SkinQColor(kQlnAccent));
  EXPECT_EQ(accentLabel->palette().color(QPalette::WindowText), SkinQColor(kQlnAccent));
  EXPECT_EQ(Accent(otherShape), kOther);
  EXPECT_EQ(otherShape->palette().color(QPalette::Window), SkinQColor(kOther));
  EXPECT_EQ(plain->palette().color(QPalette::Window), plainColor);

  // The workspace: selection in the accent colour, its text in the group colour,
  // glyphs and wallpaper from the skin.
  EXPECT_EQ(list->palette().color(QPalette::Highlight), SkinQColor(kQlnAccent));
  EXPECT_EQ(list->palette().color(QPalette::HighlightedText),
            SkinQColor(SkinState().SkinGroupColor));
  const QString css = list->styleSheet();
  EXPECT_TRUE(css.contains("QLN/check.bmp")) << css.toStdString();
  EXPECT_TRUE(css.contains("QLN/uncheck.bmp"));
  EXPECT_TRUE(css.contains("QLN/up.bmp"));
  EXPECT_TRUE(css.contains("QLN/down.bmp"));
  EXPECT_TRUE(css.contains("QLN/preview_wallpaper.bmp"));
  EXPECT_TRUE(css.contains("selection-background-color: #2f4a7a"));
  EXPECT_EQ(statusPictures, 1);
  EXPECT_EQ(icons, 1);
  EXPECT_EQ(progress->palette().color(QPalette::Highlight), SkinQColor(SkinState().palette.text));
  EXPECT_FALSE(bar->viewport()->palette().brush(QPalette::Window).texture().isNull());

  // The user picks the second skin while the control centre shows: the colour
  // the controls have now is replaced; the others stay.
  r = ApplySkin(kSkins + "Forest", {&window}, {targets}, true);
  EXPECT_EQ(r.oldAccent, kQlnAccent);
  EXPECT_EQ(Accent(accentShape), kForestAccent);
  EXPECT_EQ(Accent(accentLabel), kForestAccent);
  EXPECT_EQ(Accent(otherShape), kOther);
  EXPECT_EQ(list->palette().color(QPalette::Highlight), SkinQColor(kForestAccent));
  EXPECT_TRUE(list->styleSheet().contains("Forest/check.bmp"));
  // The wallpaper's top-left pixel is the list colour.
  EXPECT_TRUE(list->styleSheet().contains("background-color: #fafcf7"))
      << list->styleSheet().toStdString();

  // The same skin again: old and new accents are equal, nothing changes.
  EXPECT_EQ(RecolourAccent({&window}, SkinState().SkinAccentColor, SkinState().SkinAccentColor),
            2);
  // The recolour call above expects 2, the controls carrying that accent; with equal old and new
  // colours, accentShape keeps it and nothing is logged.
  EXPECT_EQ(Accent(accentShape), kForestAccent);
  EXPECT_TRUE(LogEntries().empty());
}

TEST_F(Skins, NewWindowsAreRecolouredFromTheDesignColour) {
  ApplySkin(kSkins + "Forest", {&window}, {targets}, false);
  // A window created later still carries the design colour; the control centre
  // is hidden, so the rule starts from the design colour and old windows stay.
  QWidget later;
  auto* shape = new QFrame(&later);
  SetAccentColor(shape, kDesignAccentColor);
  // No workspace targets this time; the new shape matches the design accent and turns Forest,
  // while accentShape already is Forest.
  ApplySkin(kSkins + "Forest", {&window, &later}, {}, false);
  EXPECT_EQ(Accent(shape), kForestAccent);
  EXPECT_EQ(Accent(accentShape), kForestAccent);
}

TEST_F(Skins, MissingBitmapsAreLoggedAndKeepTheOldLook) {
  TTempDir dir;
  // Forest is copied without two bitmaps, and QLN is applied first so there is an old look to
  // keep; the log and the picture counters are reset after it.
  std::filesystem::copy(kSkins + "Forest", dir.File("Bare"));
  std::filesystem::remove(dir.File("Bare/check.bmp"));
  std::filesystem::remove(dir.File("Bare/background.bmp"));
  ApplySkin(kSkins + "QLN", {&window}, {targets}, false);
  ClearLog();
  statusPictures = icons = 0;
  ApplySkin(dir.File("Bare"), {&window}, {targets}, true);
  EXPECT_TRUE(LogHas("Skins: The file " + dir.File("Bare/check.bmp") + " is missing."));
  EXPECT_TRUE(LogHas("Skins: The file " + dir.File("Bare/background.bmp") + " is missing."));
  // Exactly two log lines: one per removed file.
  EXPECT_EQ(LogEntries().size(), 2u);
  // Without background.bmp the palette stays: the accent is QLN's still.
  EXPECT_EQ(SkinState().SkinAccentColor, kQlnAccent);
  EXPECT_EQ(Accent(accentShape), kQlnAccent);
  // The glyph that is missing keeps the old skin's; the others are the new ones.
  const QString css = list->styleSheet();
  EXPECT_TRUE(css.contains("QLN/check.bmp")) << css.toStdString();
  EXPECT_TRUE(css.contains("Bare/uncheck.bmp"));
}

TEST_F(Skins, FolderWithoutSkinFileChangesNothing) {
  TTempDir dir;
  // An empty temporary folder has no skin file, so nothing is applied.
  const TSkinApplyResult r = ApplySkin(dir.Path(), {&window}, {targets}, false);
  EXPECT_FALSE(r.applied);
  EXPECT_EQ(Accent(accentShape), kDesignAccentColor);
  EXPECT_TRUE(list->styleSheet().isEmpty());
  EXPECT_TRUE(LogEntries().empty());
}

TEST_F(Skins, TheSecondSkinIsListedAndFollowsThePalette) {
  std::vector<TSkinEntry> skins = ListSkins();
  std::vector<std::string> names;
  // Each entry becomes "folder=caption"; QLN's caption differs from its folder name, while
  // Forest's does not.
  for (const TSkinEntry& e : skins) names.push_back(e.folder + "=" + e.caption);
  EXPECT_NE(std::find(names.begin(), names.end(), "Forest=Forest"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "QLN=Quillon Blue"), names.end());
  TSkinPalette p;
  ASSERT_TRUE(ReadSkinPalette(kSkins + "Forest/", p));
  EXPECT_EQ(p.barBackground, kForestAccent);
  EXPECT_EQ(p.groupBackground, MakeSkinColor(250, 252, 247));
  // Every bitmap name the skins use must load from the Forest folder.
  for (const std::string& name : SkinBitmapNames()) {
    TBmpImage img;
    EXPECT_TRUE(img.Load(kSkins + "Forest/" + name)) << name;
  }
}

}  // namespace
