/*
 * Tests the text helpers: repeated replacement, case folding, integer and digit checks, character
 * classes, wildcard masks, language placeholders, durations, sizes, colours, font style names and
 * file name parts. LanguageArrayTest gives each placeholder test its own language texts and an
 * empty log, so warning counts are exact.
 */
#include <gtest/gtest.h>

#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "testutil.h"

using namespace qln;

// A deletion can create a new occurrence, which is removed too. In "aabb", removing "ab" leaves
// "ab", which is removed again, giving "". A replacement that contains the pattern is applied only
// once: "aa" becomes "aaaa" and the call returns.
TEST(Replace, RepeatsUntilNoOccurrenceIsLeft) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"aabb", "ab", "", ""},             // occurrences formed by closing up go too
      {"x%sy%s", "%s", "Z", "xZyZ"},      // every language placeholder
      {"abc", "", "X", "abc"},            // an empty pattern never occurs
      {"aab", "ab", "b", "b"},            // replacement meets its left neighbour: ab again
      {"aba", "aba", "ab", "ba"},         // the new leftmost occurrence is the one deleted
      {"aa", "a", "aa", "aaaa"},          // replacement holding the pattern: one pass
      {"héllo wörld", "ö", "oe", "héllo woerld"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAllFunc(c.text, c.pattern, c.replacement), c.expected)
        << c.text << " / " << c.pattern;
}

// The colon right after the first character survives, counted in characters rather than bytes:
// "ä:x:" keeps the colon after the two-byte ä. StripAmpersands drops single & and also the pair
// &&, leaving two spaces in "File  Edit". CountChar counts code points, so ä is counted twice in
// "äbä".
TEST(Replace, KeepDriveAndFriends) {
  std::string s = "C:\\a:b:c";
  ReplaceAllKeepDrive(s, ":", "_");
  EXPECT_EQ(s, "C:\\a_b_c");
  s = "ä:x:";
  ReplaceAllKeepDrive(s, ":", "");
  EXPECT_EQ(s, "ä:x");
  s = "it&apos;s &apos;";
  UnescapeApos(s);
  EXPECT_EQ(s, "it's '");
  EXPECT_EQ(StripAmpersands("&File && &Edit"), "File  Edit");
  EXPECT_EQ(ContainsString("aabb", "ab"), 2);
  EXPECT_EQ(ContainsString("aaa", "aa"), 1);
  EXPECT_EQ(ContainsString("abc", ""), 0);
  EXPECT_EQ(CountChar(':', "1:2:3"), 2);
  EXPECT_EQ(CountChar(U'ä', "äbä"), 2);
}

// Only a to z and the three umlauts are raised; ß, é, ÿ, digits and letters already in uppercase
// stay as they are.
TEST(Text, UpperCaseUmlautFoldsOnlyAsciiAndThreeUmlauts) {
  EXPECT_EQ(UpperCaseUmlaut("abcxyz äöü ÄÖÜ ß é ÿ 09"), "ABCXYZ ÄÖÜ ÄÖÜ ß é ÿ 09");
}

// TextToInt gives -1 for empty text and accepts a leading space. It rejects a trailing space, any
// non-digit and values outside 32 bits, though INT32_MIN itself is accepted. StrToInt throws on
// empty text where TextToInt does not.
TEST(Text, TextToIntAndConversionErrors) {
  EXPECT_EQ(TextToInt(""), -1);
  EXPECT_EQ(TextToInt("42"), 42);
  EXPECT_EQ(TextToInt("-7"), -7);
  EXPECT_EQ(TextToInt(" 12"), 12);
  EXPECT_EQ(TextToInt("-2147483648"), INT32_MIN);
  for (const char* bad : {"x", "1 ", "2147483648", "-", "1.5", "12a"}) {
    try {
      TextToInt(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
  EXPECT_THROW(StrToInt(""), EConvertError);
}

// Empty text counts as all digits and as an integer. A minus sign is allowed only first and must
// be followed by digits, and only ASCII digits count.
TEST(Text, DigitTests) {
  struct Case {
    const char* text;
    bool allDigits, integer;
  };
  const Case cases[] = {{"", true, true},    {"0123", true, true}, {"-12", false, true},
                        {"-", false, false}, {"1-2", false, false}, {"--1", false, false},
                        {"١", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsAllDigits(c.text), c.allDigits) << c.text;
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
  }
}

// IsAlpha accepts ASCII letters and the Latin-1 letters, but not × ÷ Þ þ or anything from U+0100
// on. Only the space is blank; tab and þ are "other" characters, é is not. posoffirstotherchar
// gives a character position starting at 1, or 0 when there is none. cutotherleftright trims other
// characters and blanks from both ends, but "(01) Title." keeps its inner ")".
TEST(Text, CharacterClasses) {
  const std::pair<char32_t, bool> alpha[] = {
      {U'A', true},   {U'z', true},   {U'À', true},  {U'Ö', true},  {U'×', false},
      {U'Ø', true},   {U'Ý', true},   {U'Þ', false}, {U'ß', true},  {U'ö', true},
      {U'÷', false},  {U'ø', true},   {U'ý', true},  {U'þ', false}, {U'ÿ', true},
      {U'Ā', false},  {U'1', false},  {U' ', false}, {U'_', false}, {U'@', false}};
  for (auto [c, expected] : alpha) EXPECT_EQ(IsAlpha(c), expected) << static_cast<uint32_t>(c);
  EXPECT_TRUE(IsNumeric(U'0'));
  EXPECT_FALSE(IsNumeric(U'a'));
  EXPECT_TRUE(IsBlank(U' '));
  EXPECT_FALSE(IsBlank(U'\t'));
  EXPECT_TRUE(IsOtherChar(U'\t'));
  EXPECT_TRUE(IsOtherChar(U'þ'));
  EXPECT_FALSE(IsOtherChar(U'é'));

  EXPECT_EQ(posoffirstotherchar("äb-c"), 3);  // positions count characters
  EXPECT_EQ(posoffirstotherchar("ab c"), 0);
  EXPECT_EQ(cutotherleftright("--ä b!! "), "ä b");
  EXPECT_EQ(cutotherleftright("(01) Title."), "01) Title");
  EXPECT_EQ(cutotherleftright(" .- "), "");
  EXPECT_EQ(cutotherleftright(""), "");
}

// * matches any run, including an empty one, and ? matches exactly one character, so ä counts as
// one. Case folding covers ASCII only. As the cases show, a second * right after the first needs
// at least one character of text: "a**" fails on "a" but matches "ab".
TEST(Text, MatchesMask) {
  struct Case {
    const char* text;
    const char* mask;
    bool ignoreCase, expected;
  };
  const Case cases[] = {
      {"abc", "*", false, true},       {"", "*", false, true},
      {"", "", false, true},           {"a", "", false, false},
      {"", "?", false, false},         {"abc", "a?c", false, true},
      {"abc", "A?C", true, true},      {"abc", "A?C", false, false},
      {"song.mp3", "*.mp3", false, true}, {"song.mp3.txt", "*.mp3", false, false},
      {"a", "a*", false, true},        {"a", "a**", false, false},  // the text ran out first
      {"ab", "a**", false, true},      {"", "**", false, false},
      {"abcabd", "*abd", false, true}, {"ab", "*a", false, false},
      {"äx", "?x", false, true},       {"ÄX", "äx", true, false},  // only ASCII folds
      {"x*y", "x*y", false, true},     {"mississippi", "*sip*", false, true},
      {"mississippi", "m*i*s*p", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesMask(c.text, c.mask, c.ignoreCase), c.expected) << c.text << " ~ " << c.mask;
}

// Text 6 holds a placeholder itself, and 201 is the highest text defined, so 202 is out of range.
class LanguageArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppPath(dir.Path());
    ClearLog();
    ClearLanguageTexts();
    SetLanguageText(5, "Five");
    SetLanguageText(6, "%languagearray[6]%");
    SetLanguageText(201, "Last");
  }
  void TearDown() override {
    ClearLog();
    ClearLanguageTexts();
    SetAppPath("");
  }
  qln::test::TTempDir dir;
};

// Placeholder names match in any case and are expanded in a single pass. An unclosed placeholder
// stays as it is. GetStringFromLanguageFile returns "" for an undefined or negative number.
TEST_F(LanguageArrayTest, ExpandsPlaceholdersInAnyCase) {
  EXPECT_EQ(ExpandLanguageArray("%LanguageArray[5]% and %languagearray[5]%, %LANGUAGEARRAY[201]%"),
            "Five and Five, Last");
  EXPECT_EQ(ExpandLanguageArray("no placeholder"), "no placeholder");
  EXPECT_EQ(ExpandLanguageArray("open %languagearray[5 forever"), "open %languagearray[5 forever");
  // A language text that holds a placeholder is not expanded again.
  EXPECT_EQ(ExpandLanguageArray("%languagearray[6]%!"), "%languagearray[6]%!");
  EXPECT_TRUE(LogEntries().empty());
  EXPECT_EQ(GetStringFromLanguageFile(5), "Five");
  EXPECT_EQ(GetStringFromLanguageFile(202), "");
  EXPECT_EQ(GetStringFromLanguageFile(-1), "");
}

// Every bad placeholder becomes "[error]", yet one call adds only one warning, even with two
// occurrences. An empty index is reported with an empty number; a non-numeric one throws
// EConvertError.
TEST_F(LanguageArrayTest, BadIndexBecomesErrorAndOneWarning) {
  EXPECT_EQ(ExpandLanguageArray("x %languagearray[202]% y %languagearray[202]%"),
            "x [error] y [error]");
  ASSERT_EQ(LogEntries().size(), 1u);
  EXPECT_EQ(LogEntries().front().level, LogWarning);
  EXPECT_EQ(LogEntries().front().message, "Item 202 does not exist within languagearray.");
  EXPECT_EQ(ExpandLanguageArray("%languagearray[]%"), "[error]");
  EXPECT_EQ(LogEntries().front().message, "Item  does not exist within languagearray.");
  EXPECT_THROW(ExpandLanguageArray("%languagearray[five]%"), EConvertError);
}

// The format grows from m:ss to h:mm:ss to d:hh:mm:ss, and milliseconds are cut off. INT32_MAX is
// 2147483647 ms, which is 24 days with 73883647 ms left, that is 20 h 31 min 23.647 s. A negative
// value puts a sign on each field.
TEST(Durations, MilliSecondsToString) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0:00"},          {59999, "0:59"},          {61000, "1:01"},
      {3599999, "59:59"},   {3600000, "1:00:00"},     {3661999, "1:01:01"},
      {86399999, "23:59:59"}, {86400000, "1:00:00:00"}, {90061000, "1:01:01:01"},
      {INT32_MAX, "24:20:31:23"}, {-61000, "-1:-01"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(MilliSecondsToString(ms), text) << ms;
}

// Text without a colon, and text with five fields, gives 0. The result is 64-bit, so 30 days does
// not overflow, and a non-numeric field throws.
TEST(Durations, StringToMilliSeconds) {
  const std::pair<const char*, int64_t> cases[] = {
      {"3:25", 205000},       {"1:00:00", 3600000}, {"1:00:00:00", 86400000},
      {"90", 0},              {"", 0},              {":30", -30000},
      {"1:2:3:4:5", 0},       {"59:59", 3599000},   {"30:00:00:00", 2592000000LL},
  };
  for (auto [text, ms] : cases) EXPECT_EQ(StringToMilliSeconds(text), ms) << text;
  EXPECT_THROW(StringToMilliSeconds("a:b"), EConvertError);
  // Round trip over the three forms.
  for (int32_t ms : {0, 59000, 3599000, 3600000, 86399000, 86400000, 2000000000})
    EXPECT_EQ(StringToMilliSeconds(MilliSecondsToString(ms)), ms);
}

// Sizes below 1 MiB are shown in KB, below 1 GiB in MB, and above that in GB, with two decimals
// and the locale separator. 1048575 bytes is 1023.999 KB: it rounds to "1024,00 KB" without
// switching to MB.
TEST(Sizes, BestSize) {
  const std::string d = DecimalSeparator();
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0" + d + "00 KB"},
      {128, "0" + d + "13 KB"},  // 0.125 rounds up
      {1536, "1" + d + "50 KB"},
      {1048575, "1024" + d + "00 KB"},
      {1048576, "1" + d + "00 MB"},
      {5242880, "5" + d + "00 MB"},
      {1073741823, "1024" + d + "00 MB"},
      {1073741824, "1" + d + "00 GB"},
      {3221225472LL, "3" + d + "00 GB"},  // beyond 32 bits: still the real size
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(BestSize(n), text) << n;
}

// The digits after the separator count units of 1/1024, not hundredths. So "12.34 MB" is 12 * 1024
// + 34 = 12322 KB, and "1.50 KB" is 1 + 50/1024. The loop samples sizes up to 4e9 by n * 3 + 777
// and checks that the parsed values never decrease.
TEST(Sizes, StringToKBytes) {
  EXPECT_DOUBLE_EQ(StringToKBytes("12.34 MB"), 12322);
  EXPECT_DOUBLE_EQ(StringToKBytes("12,34 MB"), 12322);  // any one-character separator
  EXPECT_DOUBLE_EQ(StringToKBytes("1.50 KB"), 1 + 50.0 / 1024);
  EXPECT_DOUBLE_EQ(StringToKBytes("2.00 GB"), 2097152);
  EXPECT_DOUBLE_EQ(StringToKBytes("1·50 kb"), 1 + 50.0 / 1024);  // a separator of two bytes
  EXPECT_DOUBLE_EQ(StringToKBytes(""), 0);
  EXPECT_THROW(StringToKBytes("1.x0 KB"), EConvertError);
  // BestSize texts keep their order.
  double last = -1;
  for (int64_t n = 0; n < 4000000000LL; n = n * 3 + 777) {
    const double v = StringToKBytes(BestSize(n));
    EXPECT_GE(v, last) << n;
    last = v;
  }
}

// HexColor writes the lowest byte first, so 0x123456 becomes "563412", and HexToColor reverses
// that. A missing or non-hex character counts as 0: "F" gives 0xF0. RGBStringToColor puts the
// first field in the lowest byte. 256 is taken as 0 there, no dots gives 0, and a wrong field
// count or a non-number throws.
TEST(Colors, HexAndRgbTexts) {
  EXPECT_EQ(HexColor(0xFF0000), "0000FF");  // pure blue
  EXPECT_EQ(HexColor(0x0000FF), "FF0000");  // pure red
  EXPECT_EQ(HexColor(0x123456), "563412");
  EXPECT_EQ(HexToColor("0000ff"), 0xFF0000u);
  EXPECT_EQ(HexToColor("563412"), 0x123456u);
  EXPECT_EQ(HexToColor("zz00FF"), 0xFF0000u);  // non-digits count as 0
  EXPECT_EQ(HexToColor("F"), 0xF0u);           // missing characters too
  EXPECT_EQ(RGBStringToColor("255.0.0"), 0xFFu);
  EXPECT_EQ(RGBStringToColor("1.2.3"), 0x030201u);
  EXPECT_EQ(RGBStringToColor("no dots"), 0u);
  EXPECT_EQ(RGBStringToColor("256.0.1"), 0x010000u);
  for (const char* bad : {"1.x.3", "1.2", "1.2.3.4", ".."})
    EXPECT_THROW(RGBStringToColor(bad), EConvertError) << bad;
}

// Names are built in the fixed order Bold, Italic, Strike, UnderLine and parsed without regard to
// case. Unknown words give 0, and all 16 combinations round trip.
TEST(FontStyles, NamesRoundTrip) {
  EXPECT_EQ(FontStyleToName(0), "");
  EXPECT_EQ(FontStyleToName(fsBold | fsUnderline | fsStrikeOut), "BoldStrikeUnderLine");
  EXPECT_EQ(NameToFontStyle("bolditalicstrike"), fsBold | fsItalic | fsStrikeOut);
  EXPECT_EQ(FontStyleToName(NameToFontStyle("BOLDITALICSTRIKE")), "BoldItalicStrike");
  EXPECT_EQ(NameToFontStyle("Heavy"), 0);
  EXPECT_EQ(NameToFontStyle(""), 0);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(NameToFontStyle(FontStyleToName(s)), s);
}

// The extension is everything after the last dot in the whole path, even across a "/", and
// CutExtension is that text in uppercase. CutFilename gives the part between the last "/" and that
// dot, and "" when the path has no dot.
TEST(FileNames, ExtensionAndName) {
  struct Case {
    const char* path;
    const char* ext;
    const char* type;
    const char* name;
  };
  const Case cases[] = {
      {"/m/song.mp3", "mp3", "MP3", "song"},
      {"C:\\m\\song.mp3", "mp3", "MP3", "C:\\m\\song"},  // "\" is a name character here
      {"/m.d/song", "d/song", "D/SONG", ""},
      {"/m/song.live.Mp3", "Mp3", "MP3", "song.live"},
      {"/m/README", "", "", ""},
      {"noext", "", "", ""},
      {"x", "", "", ""},
      {".", "", "", ""},
      {"abc.", "bc.", "BC.", ""},  // the only dot is the last character
      {"/m/.hidden", "hidden", "HIDDEN", ""},
      {"/m/lied.öga", "öga", "ÖGA", "lied"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(CutExtension(c.path), c.type) << c.path;
    EXPECT_EQ(CutFilename(c.path), c.name) << c.path;
  }
}

// The result is the folder of `to` relative to the folder of `from`: it ends in "/" and is "" for
// the same folder. Backslashes become "/", different drives climb all the way out, and folder
// names compare with case.
TEST(FileNames, RelativePath) {
  struct Case {
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"/music/list.m3u", "/music/a.mp3", ""},
      {"/music/list.m3u", "/music/rock/a.mp3", "rock/"},
      {"/a/b/list.m3u", "/a/c/song.mp3", "../c/"},
      {"/a/b/c/list.m3u", "/a/song.mp3", "../../"},
      {"C:\\x\\f", "D:\\y\\g", "../../D:/y/"},
      {"C:\\a\\b\\list.m3u", "C:\\a\\c\\song.mp3", "../c/"},
      {"/Music/l.m3u", "/music/a.mp3", "../music/"},
      {"list.m3u", "sub/a.mp3", "sub/"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativePath(c.from, c.to), c.expected) << c.from;
}

// The extension must equal a whole list entry, compared without case, so "ac" and "mp" do not
// match inside "aac" or "mp3".
TEST(FileNames, TypeLists) {
  EXPECT_TRUE(IsTypeInList("/a/x.mp3", MediaTypes));
  EXPECT_TRUE(IsTypeInList("/a/x.Mp3", MediaTypes));
  EXPECT_TRUE(IsTypeInList("/a/x.aac", MediaTypes));
  EXPECT_FALSE(IsTypeInList("/a/x.ac", MediaTypes));  // part of an entry only
  EXPECT_FALSE(IsTypeInList("/a/x.mp", MediaTypes));
  EXPECT_FALSE(IsTypeInList("/a/x", MediaTypes));
  EXPECT_TRUE(IsTypeInList("x.cda", MediaTypes));
  EXPECT_FALSE(IsTypeInList("x.cda", PlayerTypes));
  EXPECT_TRUE(IsTypeInList("x.fpl", PlaylistTypes));
  EXPECT_FALSE(IsTypeInList("x.flac", EditableTypes));
  EXPECT_TRUE(IsTypeInList("x.flac", ID3v2Types));
  EXPECT_FALSE(IsTypeInList("x.aac", ID3v1Types));
  EXPECT_TRUE(IsTypeInList("x.wma", PlayerTypes));
}
