// The frame's settings pass and the start page's commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/xmlconfig.h"
#include "shell/framesettings.h"
#include "shell/startpage.h"
#include "testutil.h"

namespace qln::test {
namespace {

TEST(StartPage, Commands) {
  struct TCase {
    const char* address;
    TStartPageCommand command;
  } cases[] = {
      {"qln://newmediaworkspace", TStartPageCommand::NewMediaWorkspace},
      {"QLN://NewMediaWorkspace/", TStartPageCommand::NewMediaWorkspace},
      {"qln://openmwsonstart/", TStartPageCommand::OpenMwsOnStart},
      {"qln://openmwsonstart//", TStartPageCommand::Unknown},  // only one "/" is dropped
      {"qln://format-disk", TStartPageCommand::Unknown},
      {"qln://", TStartPageCommand::Unknown},
      {"https://quillon.org/", TStartPageCommand::NotACommand},
      {"intro.html#top", TStartPageCommand::NotACommand},
  };
  // Streaming the address into the failure message names the case that broke.
  for (const TCase& c : cases) EXPECT_EQ(StartPageCommand(c.address), c.command) << c.address;
}

// Loading from a config whose file does not exist yields the built-in defaults. Modified is
// cleared before the block closes so the config has nothing to write, and the check after it
// expects no data.xml to exist.
TEST(FrameSettings, DefaultsWithoutAFile) {
  TTempDir dir;
  TFrameSettings s;
  {
    TXMLConfig config(dir.File("data.xml"));
    LoadFrameSettings(config, "qln.user", s);
    config.Modified = false;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("data.xml")));
  EXPECT_TRUE(s.Checked("FlatCheckBox1"));
  EXPECT_TRUE(s.placesHiddenAtStart);
  EXPECT_TRUE(s.Checked("FlatCheckBox22"));
  EXPECT_FALSE(s.Checked("CheckBox3"));
  // The designed column order starts with 10001 and has 10007 in the fifth slot. By default 10010
  // is shown and 10011 is hidden.
  EXPECT_EQ(s.columnOrder.front(), 10001);
  EXPECT_EQ(s.columnOrder[4], 10007);
  EXPECT_TRUE(s.columnShown[10010]);
  EXPECT_FALSE(s.columnShown[10011]);
  EXPECT_EQ(s.fontName, "Tahoma");
  EXPECT_EQ(s.fontSize, 8);
  EXPECT_EQ(s.language, "English");
  EXPECT_EQ(s.doubleClickAction, 1);
  EXPECT_EQ(s.clickAction, 0);
  EXPECT_EQ(s.ctrlDelAction, 1);
  EXPECT_EQ(s.startupAction, 0);
  EXPECT_EQ(s.frameTop, 50);
  EXPECT_EQ(s.skin, "QLN");
  EXPECT_EQ(s.cddbPort, "8880");
}

TEST(FrameSettings, SaveAndLoadGiveTheSameValues) {
  TTempDir dir;
  std::filesystem::create_directories(dir.File("kept"));
  TFrameSettings s;
  s.SetChecked("FlatCheckBox1", false);
  s.SetChecked("CheckBox3", true);
  // Swapping slots 0 and 18 puts 10019 first. That is why the saved file holds "10019" as
  // columns.i0.item.
  std::swap(s.columnOrder[0], s.columnOrder[18]);
  s.columnShown[10013] = true;
  s.ctrlDelAction = 3;
  s.startupAction = 1;
  s.places = {{"Music", "/srv/music"}};
  s.filters = {{"Rock", {"7", "0", "Rock", "1"}, true}};
  s.renameHistory = {"%1 - %2", "", "%2"};
  // Only the first folder exists, because it was created above. The second is there to be dropped
  // when the settings are loaded.
  s.folderHistory = {dir.File("kept"), dir.File("gone")};
  s.replacements[7] = "'";
  {
    TXMLConfig config(dir.File("data.xml"));
    // The last argument is the template list. Its second name comes back under
    // LastUsedTemplates.i1.
    SaveFrameSettings(config, "qln.john", s, {"a.qln", "b.qln"});
  }
  // The empty rename pattern was dropped before writing.
  EXPECT_EQ(s.renameHistory, (std::vector<std::string>{"%1 - %2", "%2"}));
  TFrameSettings r;
  {
    TXMLConfig config(dir.File("data.xml"));
    EXPECT_EQ(config.ReadValue("qln.john.LastUsedTemplates.i1", ""), "b.qln");
    EXPECT_EQ(config.ReadValue("qln.john.form3.columns.i0.item", ""), "10019");
    EXPECT_EQ(config.ReadValue("qln.john.form3.listview6.checked.i0", ""), "-1");
    LoadFrameSettings(config, "qln.john", r);
  }
  EXPECT_FALSE(r.Checked("FlatCheckBox1"));
  EXPECT_FALSE(r.placesHiddenAtStart);
  EXPECT_TRUE(r.Checked("CheckBox3"));
  EXPECT_EQ(r.columnOrder, s.columnOrder);
  EXPECT_TRUE(r.columnShown[10013]);
  EXPECT_EQ(r.ctrlDelAction, 3);
  EXPECT_EQ(r.startupAction, 1);
  ASSERT_EQ(r.places.size(), 1u);
  EXPECT_EQ(r.places[0].path, "/srv/music");
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].values[2], "Rock");
  EXPECT_TRUE(r.filters[0].active);
  EXPECT_EQ(r.renameHistory, (std::vector<std::string>{"%1 - %2", "%2"}));
  // Folders of the add-files window that no longer exist are left out.
  EXPECT_EQ(r.folderHistory, (std::vector<std::string>{dir.File("kept")}));
  EXPECT_EQ(r.replacements[7], "'");
}

// Only the first column entry is overwritten, so the stored list would hold 10002 twice and lack
// 10001. Loading must reject it whole and keep the default order from a fresh TFrameSettings
// rather than apply a broken permutation.
TEST(FrameSettings, ADamagedColumnListKeepsTheDesignedOrder) {
  TTempDir dir;
  {
    TXMLConfig config(dir.File("data.xml"));
    config.WriteValue("qln.u.form3.columns.i0.item", "10002");  // 10002 twice, 10001 missing
  }
  TFrameSettings s;
  TXMLConfig config(dir.File("data.xml"));
  LoadFrameSettings(config, "qln.u", s);
  EXPECT_EQ(s.columnOrder, TFrameSettings().columnOrder);
}

}  // namespace
}  // namespace qln::test
