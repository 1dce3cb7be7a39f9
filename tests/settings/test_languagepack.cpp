/*
 * Tests how language packs are read, merged with English, loaded and chosen, using a fixture that
 * builds a temporary program folder. The fixture's English pack is the shipped one with its Data
 * and Form1 sections removed and four known captions written back in, so the expected property
 * lists stay fixed. Other packs are written as raw XML through MakePack. Free tests check the
 * shipped English texts against a placeholder table, locale-based language detection, component
 * path helpers, and that every settings key is distinct and storable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "settings/keys.h"
#include "settings/languagepack.h"
#include "settings/settingsprefix.h"
#include "settings/xmlconfig.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// QUILLON_SOURCE_DIR is supplied by the build and points at the source tree, so these tests read
// the shipped files directly.
const std::string kShippedEnglish = std::string(QUILLON_SOURCE_DIR) + "/data/languages/English/";

// "%s" followed by any digits, as the program fills them in.
std::set<std::string> Placeholders(const std::string& text) {
  // The search resumes two characters past each match. For example, "%s1 of %s2 and %s" gives
  // {"%s1", "%s2", "%s"}. Because the result is a set, a placeholder used twice counts once.
  std::set<std::string> found;
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    found.insert(text.substr(at, end - at));
  }
  return found;
}

bool LogHas(const std::string& part) {
  for (const TLogEntry& e : LogEntries())
    if (e.message.find(part) != std::string::npos) return true;
  return false;
}

class LanguagePacks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set first so that LanguagePackFile and the English fallback resolve inside the temporary
    // folder.
    SetAppPath(dir.Path());
    ClearLog();
    std::filesystem::create_directories(dir.File("languages/English"));
    // English: the shipped texts (without the shipped captions) plus a few captions.
    {
      std::string english = ReadFileBytes(kShippedEnglish + "data.xml");
      for (const std::string tag : {"Data", "Form1"}) {
        // Erases from "<Data>" through "</Data>": the length adds tag.size() + 3 for the "</" and
        // ">" around the closing tag name. Only the first occurrence is removed, and only when
        // both tags are found.
        const size_t from = english.find("<" + tag + ">");
        const size_t to = english.find("</" + tag + ">");
        if (from != std::string::npos && to != std::string::npos)
          english.erase(from, to + tag.size() + 3 - from);
      }
      WriteFileBytes(dir.File("languages/English/data.xml"), english);
      // Enclosed in braces so that en is destroyed before any test reads the file back.
      TXMLConfig en(dir.File("languages/English/data.xml"));
      en.WriteValue("Data.Form3.Label1.Caption", "English one");
      en.WriteValue("Data.Form3.Label2.Caption", "English two");
      // Form13's Label7 is one of the protected components checked in PackComponents.
      en.WriteValue("Data.Form13.Label7.Caption", "fixed");
      en.WriteValue("Form1.Logwindow1.Caption", "Log window");
    }
    WriteFileBytes(dir.File("languages/English/help.html"), "help");
    WriteFileBytes(dir.File("languages/English/intro.html"), "intro");
  }
  void TearDown() override { SetAppPath({}); }
  void MakePack(const std::string& name, const std::string& xml) {
    std::filesystem::create_directories(dir.File("languages/" + name));
    WriteFileBytes(dir.File("languages/" + name + "/data.xml"), xml);
  }
  TTempDir dir;
};

}  // namespace

// Every English text exists, and its placeholders are exactly those the program fills.
TEST(EnglishPack, PlaceholdersMatchTheirUses) {
  // Each row holds an index and a space-separated list of placeholders, where "-" means none.
  // Blank lines, "#" comments and the header row starting with "index" are skipped.
  std::istringstream table(ReadFileBytes(kShippedEnglish + "texts.tsv"));
  std::map<int, std::set<std::string>> fills;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("index", 0) == 0) continue;
    std::istringstream cols(line);
    std::string index, placeholders;
    std::getline(cols, index, '\t');
    std::getline(cols, placeholders, '\t');
    std::set<std::string> want;
    std::istringstream ps(placeholders);
    for (std::string p; ps >> p;)
      if (p != "-") want.insert(p);
    // A repeated index fails at once. The next check requires exactly one row per language text.
    ASSERT_TRUE(fills.emplace(std::stoi(index), want).second) << "index twice: " << index;
  }
  ASSERT_EQ(fills.size(), static_cast<size_t>(kLanguageTextCount));
  TXMLConfig pack(kShippedEnglish + "data.xml");
  for (int n = 0; n < kLanguageTextCount; ++n) {
    std::string text = pack.ReadValue("ArrayData.languagearray." + std::to_string(n), "");
    EXPECT_FALSE(text.empty()) << n;
    // Each text must be non-empty and use exactly the placeholders its row lists, no more and no
    // fewer.
    EXPECT_EQ(Placeholders(text), fills[n]) << n << ": " << text;
  }
  EXPECT_EQ(pack.ReadValue("About.Language", ""), "English");
  pack.Modified = false;
}

TEST_F(LanguagePacks, PackWithOneKeyTakesEverythingElseFromEnglish) {
  MakePack("Mini",
           "<Configuration><ArrayData><languagearray i_5=\"Statistik\"/></ArrayData>"
           "<Data><Form3><Label2 Caption=\"Zwei\"/><Label9 Hint=\"Neun\"/></Form3></Data>"
           "</Configuration>");
  WriteFileBytes(dir.File("languages/Mini/intro.html"), "eigene");
  TLanguagePack pack = ReadLanguagePack(LanguagePackFile("Mini"));
  // Texts the pack lacks come from English, compared here against the English file's values.
  EXPECT_EQ(pack.texts[5], "Statistik");
  TXMLConfig en(dir.File("languages/English/data.xml"));
  for (int n : {0, 4, 6, 138, 201})
    EXPECT_EQ(pack.texts[static_cast<size_t>(n)],
              en.ReadValue("ArrayData.languagearray.i_" + std::to_string(n), "?"));
  // The pack's keys first, in its order, then the English ones it lacks.
  std::vector<std::string> keys, paths, values;
  for (const TPackProperty& p : pack.windowProperties) {
    keys.push_back(p.key);
    paths.push_back(p.componentPath + "|" + p.property);
    values.push_back(p.value);
  }
  // Data.Form3.Label1 appears only in English, so it comes after both of the pack's keys.
  // Data.Form3.Label2 exists in both, and the pack's "Zwei" wins.
  EXPECT_EQ(keys, (std::vector<std::string>{"Data.Form3.Label2.Caption", "Data.Form3.Label9.Hint",
                                            "Data.Form3.Label1.Caption",
                                            "Data.Form13.Label7.Caption"}));
  // The component path drops the "Data." prefix and the property name, for example
  // "Data.Form3.Label9.Hint" becomes "Form3.Label9" and "Hint".
  EXPECT_EQ(paths, (std::vector<std::string>{"Form3.Label2|Caption", "Form3.Label9|Hint",
                                             "Form3.Label1|Caption", "Form13.Label7|Caption"}));
  EXPECT_EQ(values, (std::vector<std::string>{"Zwei", "Neun", "English one", "fixed"}));
  // The Form1 keys form a separate list whose component path drops the form name as well.
  ASSERT_EQ(pack.workspaceProperties.size(), 1u);
  EXPECT_EQ(pack.workspaceProperties[0].componentPath, "Logwindow1");
  EXPECT_EQ(pack.workspaceProperties[0].value, "Log window");
  // Help from English, start page of its own.
  EXPECT_EQ(pack.helpFile, dir.File("languages/English/help.html"));
  // The pack has its own intro.html but no help.html, so each file is chosen separately.
  EXPECT_EQ(pack.startPage, dir.File("languages/Mini/intro.html"));
}

TEST_F(LanguagePacks, MissingOrBrokenPackFallsBackToEnglish) {
  // The file is cut off mid-document, so it fails to parse. Its bytes are recorded to show that
  // reading does not rewrite it.
  MakePack("Broken", "<Configuration><ArrayData>");
  const std::string before = ReadFileBytes(dir.File("languages/Broken/data.xml"));
  for (const char* name : {"Broken", "Absent"}) {
    SCOPED_TRACE(name);
    // A broken pack and an absent pack both give everything from English: text 3 and the three
    // English window properties.
    TLanguagePack pack = ReadLanguagePack(LanguagePackFile(name));
    EXPECT_EQ(pack.texts[3], "Tasks");
    EXPECT_EQ(pack.windowProperties.size(), 3u);
    EXPECT_EQ(pack.startPage, dir.File("languages/English/intro.html"));
  }
  EXPECT_TRUE(LogHas("EXMLConfigError"));
  EXPECT_EQ(ReadFileBytes(dir.File("languages/Broken/data.xml")), before);
  // Without an English pack, what the pack lacks stays empty.
  std::filesystem::remove_all(dir.File("languages/English"));
  MakePack("Solo", "<Configuration><ArrayData><languagearray i_1=\"eins\"/></ArrayData></Configuration>");
  TLanguagePack solo = ReadLanguagePack(LanguagePackFile("Solo"));
  EXPECT_EQ(solo.texts[1], "eins");
  EXPECT_EQ(solo.texts[0], "");
}

TEST_F(LanguagePacks, LoadSetsTheTextsAndRemembersThePack) {
  MakePack("Mini", "<Configuration><ArrayData><languagearray i_3=\"Aufgaben\"/></ArrayData></Configuration>");
  ClearLanguageTexts();
  LoadLanguagePack(LanguagePackFile("Mini"));
  EXPECT_EQ(LanguageText(3), "Aufgaben");
  // Text 18 does not exist in Mini, so it comes from English.
  EXPECT_EQ(LanguageText(18), "Status");
  EXPECT_TRUE(LogHas("Loading language pack from data.xml"));
  EXPECT_EQ(LastLanguagePackFile(), LanguagePackFile("Mini"));
  ClearLanguageTexts();
  // Without an argument, the pack remembered from the last load is used again.
  LoadLanguagePack();  // again the pack loaded last
  EXPECT_EQ(LanguageText(3), "Aufgaben");
  EXPECT_EQ(CurrentLanguagePack().packFile, LanguagePackFile("Mini"));
  // Reading packs never writes them.
  EXPECT_FALSE(std::filesystem::exists(dir.File("languages/Mini/data.xml.bak")));
}

TEST_F(LanguagePacks, StartupChoice) {
  MakePack("German", "<Configuration/>");
  // The columns are the override flag, the saved setting, the system language name and the pack
  // expected to be chosen. Only German has a pack here, apart from English.
  struct {
    bool override_;
    const char* setting;
    const char* system;
    const char* chosen;
  } cases[] = {
      {false, "English", "German", "German"},   // detection wins over the setting
      {false, "French", "German", "German"},
      {true, "English", "German", "English"},   // the override takes the setting
      {true, "French", "German", "French"},     // even a pack that is not there
      {false, "English", "Dutch", "English"},   // no pack for the system language
      {false, "French", "Dutch", "French"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + "/" + c.system);
    EXPECT_EQ(ChooseLanguagePack(c.override_, c.setting, c.system), LanguagePackFile(c.chosen));
  }
  EXPECT_EQ(LanguagePackFile("German"), dir.File("languages/German/data.xml"));
}

TEST(SystemLanguage, FromTheLocale) {
  struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* name;
  } cases[] = {{"", "", "de_DE.UTF-8", "German"},   {"", "", "fr_CA", "French"},
               {"", "", "C", "English"},            {"", "", "", "English"},
               {"", "sv_SE.UTF-8", "de_DE", "Swedish"}, {"pt_BR.UTF-8", "sv_SE", "de_DE", "Portuguese"},
               {"", "", "xx_YY", "English"},        {"", "", "nl_NL@euro", "Dutch"}};
  // getenv pointers may be invalidated by setenv, so the values are copied into strings before the
  // loop changes the variables.
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
  std::string keep[3];
  for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";
  // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value is skipped. The part
  // before "_" picks the language, and "C", empty or unknown codes give English.
  for (const auto& c : cases) {
    ::setenv("LC_ALL", c.lcAll, 1);
    ::setenv("LC_MESSAGES", c.lcMessages, 1);
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(SystemLanguageName(), c.name) << c.lcAll << "/" << c.lcMessages << "/" << c.lang;
  }
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i)
    if (saved[i]) ::setenv(names[i], keep[i].c_str(), 1); else ::unsetenv(names[i]);
}

TEST(PackComponents, PathsProtectionAndWarning) {
  std::string form, component;
  // A component path needs a dot. A bare form name is rejected.
  ASSERT_TRUE(SplitComponentPath("Form3.FlatCheckBox4", form, component));
  EXPECT_EQ(form, "Form3");
  EXPECT_EQ(component, "FlatCheckBox4");
  EXPECT_FALSE(SplitComponentPath("Form3", form, component));
  for (const char* label : {"Label1", "Label3", "Label6", "Label7", "Label12", "Label15", "Label16"}) {
    EXPECT_TRUE(IsProtectedComponent("Form13", label)) << label;
    // Form names compare without regard to case, as "FORM13" shows.
    EXPECT_TRUE(IsProtectedComponent("FORM13", label)) << label;
  }
  EXPECT_FALSE(IsProtectedComponent("Form13", "Label2"));
  EXPECT_FALSE(IsProtectedComponent("Form3", "Label7"));
  EXPECT_TRUE(SameFormName("frameform", "FrameForm"));
  // Case folding covers non-ASCII UTF-8 letters, not just ASCII.
  EXPECT_TRUE(SameFormName("Gr\xc3\xb6\xc3\x9f" "e", "GR\xc3\x96\xc3\x9f" "E"));
  // Only the file name of the pack path appears in the message.
  EXPECT_EQ(MissingComponentMessage("Form3.Gone1", "/x/languages/German/data.xml"),
            "Form3.Gone1: this component of data.xml does not exist (old version?)");
  // The lists filled from language texts name only texts that exist.
  for (const TLanguageTextList& l : LanguageTextLists())
    for (int n : l.texts) EXPECT_TRUE(n >= 0 && n < kLanguageTextCount) << l.control;
  // Every index a text list refers to must be within the language text range.
  EXPECT_EQ(FieldNameTexts().size(), 20u);
}

TEST_F(LanguagePacks, ListOfPacks) {
  MakePack("German",
           "<Configuration><About Language=\"Deutsch\" Author=\"Anna\"/></Configuration>");
  WriteFileBytes(dir.File("languages/German/icon.bmp"), "BM");
  // English lists its name from its About.Language entry and has no icon. German takes its display
  // name and author from About, and its icon only because icon.bmp exists.
  std::vector<TLanguagePackInfo> packs = ListLanguagePacks();
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[0].folder, "English");
  EXPECT_EQ(packs[0].language, "English");
  EXPECT_EQ(packs[0].icon, "");
  EXPECT_EQ(packs[1].folder, "German");
  EXPECT_EQ(packs[1].language, "Deutsch");
  EXPECT_EQ(packs[1].author, "Anna");
  EXPECT_EQ(packs[1].icon, dir.File("languages/German/icon.bmp"));
}

TEST_F(LanguagePacks, CatalogueKeysAreStorable) {
  TXMLConfig config(dir.File("data.xml"));
  const std::string prefix = "qln.johndoe";
  std::vector<std::string> all;
  // Collects every key the catalogue can produce: the per-box, per-column, per-replacement and
  // list keys, plus a sample index for the indexed helpers.
  for (const auto& c : keys::kForm3CheckBoxes) all.push_back(keys::Form3Checked(c.name));
  for (int r = 0; r < keys::kColumnRows; ++r) all.push_back(keys::ColumnItem(r));
  for (int n = keys::kFirstColumnNumber; n <= keys::kLastColumnNumber; ++n)
    all.push_back(keys::ColumnChecked(n));
  for (int i = 0; i < keys::kReplacementCount; ++i) all.push_back(keys::ReplacementText(i));
  for (auto k : {keys::kFontName.key, keys::kLanguage.key, keys::kSkin.key, keys::kSoundFile,
                 keys::kPlayerTop, keys::kFrameWidth, keys::kFrameHeight, keys::kFrameWindowState,
                 keys::kDoubleClickAction.key, keys::kStartupAction.key, keys::kCddbHost.key})
    all.emplace_back(k);
  for (auto k : keys::kPatternEntries) all.emplace_back(k);
  for (const keys::TListSetting& l :
       {keys::kPlaces, keys::kFilters, keys::kFilterHistory, keys::kRenameHistory, keys::kFolderHistory}) {
    all.push_back(l.Count());
    all.push_back(l.Item(3));
  }
  all.push_back(keys::PlaceCaption(2));
  all.push_back(keys::PlacePath(2));
  all.push_back(keys::FilterValue(1, 3));
  all.push_back(keys::FilterActive(1));
  all.push_back(keys::LastUsedTemplate(4));
  std::set<std::string> distinct(all.begin(), all.end());
  // Any two keys that came out equal would shrink the set.
  EXPECT_EQ(distinct.size(), all.size());
  int i = 0;
  // Each key gets a distinct value, so a key that collides in the XML tree or cannot be stored
  // reads back wrong.
  for (const std::string& k : all) config.WriteValue(prefix + k, std::to_string(i++));
  i = 0;
  for (const std::string& k : all) EXPECT_EQ(config.ReadValue(prefix + k, ""), std::to_string(i++)) << k;
  // Column numbers are written with an "i" prefix, so 10003 becomes "i10003" in the path.
  EXPECT_EQ(keys::ColumnChecked(10003), ".form3.columns.i10003.checked");
  EXPECT_EQ(keys::FilterValue(1, 3), ".form3.listview6.items.i1.i3");
  // Defaults differ by name: FlatCheckBox22 and CheckBox4 default to checked, FlatCheckBox4 does
  // not. Column 10010 is checked by default, 10011 is not.
  EXPECT_TRUE(keys::Form3CheckedDefault("FlatCheckBox22"));
  EXPECT_FALSE(keys::Form3CheckedDefault("FlatCheckBox4"));
  EXPECT_TRUE(keys::Form3CheckedDefault("CheckBox4"));
  EXPECT_TRUE(keys::ColumnCheckedDefault(10010));
  EXPECT_FALSE(keys::ColumnCheckedDefault(10011));
  config.Modified = false;
}

TEST_F(LanguagePacks, SplashSettingAtStartup) {
  // With no file present, the splash defaults to shown.
  EXPECT_TRUE(ReadShowSplashSetting(dir.File("data.xml")));  // no file: the default
  {
    // Scoped so that the config object is gone before the file is read again.
    TXMLConfig config(dir.File("data.xml"));
    WriteSetting(config, SettingsPrefix(), keys::kShowSplash, false);
  }
  EXPECT_FALSE(ReadShowSplashSetting(dir.File("data.xml")));
  // Without a path, the data.xml in the program folder is read, which is the same temporary file
  // here.
  EXPECT_FALSE(ReadShowSplashSetting());  // the program folder's data.xml
  WriteFileBytes(dir.File("data.xml"), "<broken");
  ClearLog();
  // A file that does not parse gives the default and logs the parse error.
  EXPECT_TRUE(ReadShowSplashSetting(dir.File("data.xml")));
  EXPECT_TRUE(LogHas("EXMLConfigError"));
}
