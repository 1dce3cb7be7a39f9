/*
 * Tests the skin loader: the bitmap reader, INI lookup, colour-text parsing, skin listing,
 * applying a skin folder and picking the startup folder. MakeBmp builds bitmaps in memory, so each
 * pixel's expected colour is known. PaletteColumn draws a column of colour bands that shows which
 * row feeds which palette role. Before each test, the Skins fixture points the application path at
 * a temporary folder, clears the shared log and resets the global skin state, so each test sees
 * only its own folders and log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "settings/skin.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Writes little-endian, low byte first, as BMP headers store numbers; the string must already be
// long enough.
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 255);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 255);
}

// A bitmap as Windows writes it. `color(x, y)` (y = 0 at the top) gives r, g, b.
std::string MakeBmp(int w, int h, int bpp, const std::function<TSkinColor(int, int)>& color,
                    bool topDown = false) {
  std::vector<TSkinColor> palette;
  if (bpp == 8)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::find(palette.begin(), palette.end(), color(x, y)) == palette.end())
          palette.push_back(color(x, y));
  // Rows are padded to whole 4-byte words: 5 pixels at 24 bits is 120 bits, (120+31)/32 = 4 words,
  // so 16 bytes; at 8 bits it is 8 bytes.
  size_t rowSize = ((static_cast<size_t>(w) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  // 14-byte file header plus 40-byte info header, then 4 bytes per palette entry; the 24- and
  // 32-bit files have no palette, so pixels start at 54.
  size_t offBits = 54 + palette.size() * 4;
  std::string s(offBits + rowSize * static_cast<size_t>(h), '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  Put32(s, 10, static_cast<uint32_t>(offBits));
  Put32(s, 14, 40);
  Put32(s, 18, static_cast<uint32_t>(w));
  // A negative height marks a file stored top row first.
  Put32(s, 22, static_cast<uint32_t>(topDown ? -h : h));
  Put16(s, 26, 1);
  Put16(s, 28, static_cast<uint16_t>(bpp));
  Put32(s, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) {
    // Palette entries and pixels both hold the colour's bits 16-23, then 8-15, then 0-7; the
    // fourth palette byte and the fourth byte of a 32-bit pixel stay zero.
    s[54 + i * 4] = static_cast<char>((palette[i] >> 16) & 255);
    s[54 + i * 4 + 1] = static_cast<char>((palette[i] >> 8) & 255);
    s[54 + i * 4 + 2] = static_cast<char>(palette[i] & 255);
  }
  for (int y = 0; y < h; ++y) {
    // Bottom-up files store the last image row first: for h = 3, image row 0 goes to file row 2.
    size_t row = offBits + rowSize * static_cast<size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      TSkinColor c = color(x, y);
      if (bpp == 8) {
        s[row + static_cast<size_t>(x)] = static_cast<char>(
            std::find(palette.begin(), palette.end(), c) - palette.begin());
      } else {
        size_t at = row + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8);
        s[at] = static_cast<char>((c >> 16) & 255);
        s[at + 1] = static_cast<char>((c >> 8) & 255);
        s[at + 2] = static_cast<char>(c & 255);
      }
    }
  }
  return s;
}

// Seven role colours, distinct from each other and from the grey that PaletteColumn uses
// elsewhere, so each role can only come from its own band.
const TSkinColor kRoles[7] = {MakeSkinColor(10, 20, 30),  MakeSkinColor(250, 250, 250),
                              MakeSkinColor(200, 210, 220), MakeSkinColor(1, 2, 3),
                              MakeSkinColor(0, 90, 200),  MakeSkinColor(40, 50, 60),
                              MakeSkinColor(70, 80, 90)};

// The palette convention: column 1 carries the role colours in bands of six rows.
TSkinColor PaletteColumn(int x, int y) {
  // Rows 0-5 give role 0, rows 6-11 give role 1, and so on; row 37 gives 37/6 = 6, the last role.
  if (x == 1 && y < 42) return kRoles[y / 6];
  return MakeSkinColor(128, 128, 128);
}

bool LogHas(const std::string& part) {
  for (const TLogEntry& e : LogEntries())
    if (e.message.find(part) != std::string::npos) return true;
  return false;
}

class Skins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppPath(dir.Path());
    ClearLog();
    // Supplies the message text that the "Skins: The file ... is missing." log checks expect.
    SetLanguageText(138, "The file %s is missing.");
    // Skin state outlives a test, so it is reset here to keep one test's palette out of the next.
    SkinState() = TSkinState();
  }
  void TearDown() override { SetAppPath({}); }
  void MakeSkin(const std::string& rel, const std::string& qln) {
    std::filesystem::create_directories(dir.File("skins/" + rel));
    WriteFileBytes(dir.File("skins/" + rel + "/skin.qln"), qln);
  }
  TTempDir dir;
};

}  // namespace

TEST(Bmp, FormatsAndPixels) {
  auto pattern = [](int x, int y) { return MakeSkinColor(x * 40, y * 30, (x + y) * 10); };
  for (int bpp : {8, 24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(std::to_string(bpp) + (topDown ? " top-down" : ""));
      TBmpImage img;
      // All three depths and both row orders must decode to the same pixels, which catches wrong
      // padding, row order or palette lookup.
      ASSERT_TRUE(img.LoadFromBytes(MakeBmp(5, 3, bpp, pattern, topDown)));
      EXPECT_EQ(img.Width(), 5);
      EXPECT_EQ(img.Height(), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          TSkinColor c = 0;
          ASSERT_TRUE(img.Pixel(x, y, c));
          EXPECT_EQ(c, pattern(x, y)) << x << "," << y;
        }
      TSkinColor c;
      EXPECT_FALSE(img.Pixel(5, 0, c));
      EXPECT_FALSE(img.Pixel(0, -1, c));
    }
  }
  // Each bad case spoils one header field, or the length, of a copy of one valid 4x4 24-bit file,
  // so that fault alone causes the rejection.
  std::string good = MakeBmp(4, 4, 24, pattern);
  struct {
    const char* what;
    std::function<void(std::string&)> spoil;
  } bad[] = {
      {"cut short", [](std::string& s) { s.resize(s.size() - 5); }},
      {"no signature", [](std::string& s) { s[0] = 'X'; }},
      {"run-length", [](std::string& s) { Put32(s, 30, 1); }},
      {"huge", [](std::string& s) { Put32(s, 18, 0x7FFFFFFF); }},
      {"zero width", [](std::string& s) { Put32(s, 18, 0); }},
      {"odd depth", [](std::string& s) { Put16(s, 28, 7); }},
      {"offset past end", [](std::string& s) { Put32(s, 10, 0xFFFFFFF0); }},
      {"empty", [](std::string& s) { s.clear(); }},
  };
  for (const auto& b : bad) {
    std::string s = good;
    b.spoil(s);
    TBmpImage img;
    EXPECT_FALSE(img.LoadFromBytes(s)) << b.what;
    TSkinColor c;
    // A failed load leaves nothing readable, not even (0, 0).
    EXPECT_FALSE(img.Pixel(0, 0, c)) << b.what;
  }
}

TEST(Bmp, ShippedSkinFollowsThePaletteConvention) {
  // Reads the skin shipped in the source tree, so the data files must follow the same conventions
  // as the built bitmaps.
  const std::string folder = std::string(QUILLON_SOURCE_DIR) + "/data/skins/QLN/";
  TSkinPalette p;
  ASSERT_TRUE(ReadSkinPalette(folder, p));
  EXPECT_EQ(p.barBackground, MakeSkinColor(47, 74, 122));
  EXPECT_EQ(p.groupBackground, MakeSkinColor(255, 255, 255));
  EXPECT_NE(p.text, p.groupBackground);
  for (const std::string& name : SkinBitmapNames()) {
    TBmpImage img;
    EXPECT_TRUE(img.Load(folder + name)) << name;
  }
  std::string qln = ReadFileBytes(folder + "skin.qln");
  EXPECT_EQ(IniValue(qln, "About", "Type"), "QLN_SK");
  EXPECT_NO_THROW(SkinRGBStringToColor(IniValue(qln, "Colors", "Player_Analyzer_Background")));
}

TEST(SkinFiles, IniValuesAndColours) {
  const std::string ini =
      "; comment\r\n[about]\r\n  type = QLN_SK \r\nName=\"My skin\"\r\n[Colors]\r\n"
      "Player_Analyzer_Peak=255.128.0\r\nbroken=1.x.3\r\n";
  // Section and key names match regardless of case, values are trimmed, and CR LF line ends and
  // ';' comment lines are handled.
  EXPECT_EQ(IniValue(ini, "About", "Type"), "QLN_SK");
  EXPECT_EQ(IniValue(ini, "ABOUT", "name"), "My skin");
  EXPECT_EQ(IniValue(ini, "About", "Missing", "d"), "d");
  // A key is looked up only in its own section: Type exists under About but not under Colors.
  EXPECT_EQ(IniValue(ini, "Colors", "Type", "d"), "d");
  EXPECT_EQ(SkinRGBStringToColor(IniValue(ini, "Colors", "Player_Analyzer_Peak")),
            MakeSkinColor(255, 128, 0));
  EXPECT_EQ(SkinRGBStringToColor("0.0.0"), kColorBlack);
  EXPECT_EQ(SkinRGBStringToColor("123"), kColorBlack);  // no "." at all
  EXPECT_ANY_THROW(SkinRGBStringToColor("1.2"));  // a missing part is no number
  EXPECT_ANY_THROW(SkinRGBStringToColor(IniValue(ini, "Colors", "broken")));
  EXPECT_EQ(kDesignAccentColor, MakeSkinColor(168, 0, 4));
}

// Only an exact QLN_SK type counts; the lower-case type, the longer type, the hidden folder and
// the folder without skin.qln are left out, while a skin nested in another is listed under its own
// folder name.
TEST_F(Skins, ListingNeedsTheExactType) {
  MakeSkin("QLN", "[About]\nType=QLN_SK\nName=Default\n");
  MakeSkin("Lower", "[About]\nType=qln_sk\nName=Lower\n");
  MakeSkin("Other", "[About]\nType=QLN_SKIN\nName=Other\n");
  MakeSkin("Dark", "[About]\nType=QLN_SK\nName=Dark\n");
  MakeSkin("Dark/Nested", "[About]\nType=QLN_SK\nName=Nested\n");
  MakeSkin(".hidden", "[About]\nType=QLN_SK\nName=Hidden\n");
  std::filesystem::create_directories(dir.File("skins/Empty"));
  std::vector<std::string> got;
  for (const TSkinEntry& e : ListSkins()) got.push_back(e.caption + "=" + e.folder);
  // The expected order follows the folder names (Dark, Nested, QLN), not the captions.
  EXPECT_EQ(got, (std::vector<std::string>{"Dark=Dark", "Nested=Nested", "Default=QLN"}));
}

TEST_F(Skins, ApplyReadsPaletteAndColours) {
  MakeSkin("Blue", "[About]\nType=QLN_SK\n[Colors]\nPlayer_Analyzer_Peak=1.2.3\n");
  // Only background.bmp exists; column 1 of its 40 rows holds all seven role bands.
  WriteFileBytes(dir.File("skins/Blue/background.bmp"), MakeBmp(3, 40, 8, PaletteColumn));
  TSkinApplyResult r = ApplySkinFolder(dir.File("skins/Blue"), kDesignAccentColor);
  ASSERT_TRUE(r.applied);
  EXPECT_TRUE(r.hasBackground);
  const TSkinState& s = SkinState();
  EXPECT_EQ(s.SkinAccentColor, kRoles[0]);
  EXPECT_EQ(s.SkinGroupColor, kRoles[1]);
  EXPECT_EQ(s.palette.groupHeader, kRoles[2]);
  EXPECT_EQ(s.palette.text, kRoles[3]);
  EXPECT_EQ(s.SkinHotTextColor, kRoles[4]);
  EXPECT_EQ(s.palette.captionText, kRoles[5]);
  // (1, 37) lies inside a 40-row bitmap; a 36-row one keeps the fallback (below).
  EXPECT_EQ(s.palette.hotCaptionText, kRoles[6]);
  EXPECT_EQ(s.AnalyzerPeak, MakeSkinColor(1, 2, 3));
  EXPECT_EQ(s.AnalyzerBackground, kColorBlack);
  EXPECT_EQ(s.CurrentSkin, dir.File("skins/Blue/"));
  // Every other bitmap is missing: one log line each, with the path.
  EXPECT_EQ(r.present.size(), 1u);
  EXPECT_TRUE(LogHas("Skins: The file " + dir.File("skins/Blue/status.bmp") + " is missing."));
  // The missing-file lines are the only log entries, so the valid peak colour logged nothing.
  EXPECT_EQ(LogEntries().size(), SkinBitmapNames().size() - 1);

  // 36 rows hold the bands for roles 0-5, but not row 37, so hotCaptionText keeps its fallback.
  TBmpImage small;
  ASSERT_TRUE(small.LoadFromBytes(MakeBmp(3, 36, 24, PaletteColumn)));
  TSkinPalette p = PaletteOfBitmap(small);
  EXPECT_EQ(p.hotText, kRoles[4]);
  EXPECT_EQ(p.hotCaptionText, kSysCaptionText);  // (1, 37) is outside
}

TEST_F(Skins, MissingBackgroundKeepsThePreviousPalette) {
  MakeSkin("Blue", "[About]\nType=QLN_SK\n");
  WriteFileBytes(dir.File("skins/Blue/background.bmp"), MakeBmp(2, 40, 24, PaletteColumn));
  MakeSkin("Bare", "[About]\nType=QLN_SK\n[Colors]\nPlayer_Analyzer_Background=9.8.7\n");
  ASSERT_TRUE(ApplySkinFolder(dir.File("skins/Blue"), kDesignAccentColor).applied);
  TSkinApplyResult r = ApplySkinFolder(dir.File("skins/Bare"), SkinState().SkinAccentColor);
  ASSERT_TRUE(r.applied);
  EXPECT_FALSE(r.hasBackground);
  EXPECT_EQ(r.oldAccent, kRoles[0]);
  EXPECT_EQ(SkinState().SkinAccentColor, kRoles[0]);  // same as before: nothing recoloured
  EXPECT_EQ(SkinState().SkinGroupColor, kRoles[1]);
  EXPECT_EQ(SkinState().AnalyzerBackground, MakeSkinColor(9, 8, 7));
  EXPECT_TRUE(LogHas("Skins: The file " + dir.File("skins/Bare/background.bmp") + " is missing."));
  // A folder without skin.qln changes nothing.
  std::filesystem::create_directories(dir.File("skins/None"));
  // Without skin.qln the apply is refused, and the previous skin stays current.
  EXPECT_FALSE(ApplySkinFolder(dir.File("skins/None"), kDesignAccentColor).applied);
  EXPECT_EQ(SkinState().CurrentSkin, dir.File("skins/Bare/"));
  // A bad colour text is logged and gives black.
  MakeSkin("Bad", "[About]\nType=QLN_SK\n[Colors]\nPlayer_Analyzer_Peak=red.0.0\n");
  ClearLog();
  // A colour text that will not parse does not stop the apply: it is logged with its key and gives
  // black, where SkinRGBStringToColor alone throws.
  ASSERT_TRUE(ApplySkinFolder(dir.File("skins/Bad"), kDesignAccentColor).applied);
  EXPECT_EQ(SkinState().AnalyzerPeak, kColorBlack);
  EXPECT_TRUE(LogHas("Player_Analyzer_Peak"));
}

TEST_F(Skins, StartupFolderAndSetting) {
  MakeSkin("QLN", "[About]\nType=QLN_SK\n");
  MakeSkin("Dark", "[About]\nType=QLN_SK\n");
  EXPECT_EQ(StartupSkinFolder("Dark"), dir.File("skins/Dark/"));
  // An unknown name, an empty name or a name containing ".." falls back to the QLN folder.
  EXPECT_EQ(StartupSkinFolder("Gone"), dir.File("skins/QLN/"));
  EXPECT_EQ(StartupSkinFolder(""), dir.File("skins/QLN/"));
  EXPECT_EQ(StartupSkinFolder("../skins/Dark"), dir.File("skins/QLN/"));
  // The setting keeps only the folder's last name, with or without a trailing slash.
  EXPECT_EQ(SkinSettingValue(dir.File("skins/Dark/")), "Dark");
  EXPECT_EQ(SkinSettingValue(dir.File("skins/Dark")), "Dark");
}
