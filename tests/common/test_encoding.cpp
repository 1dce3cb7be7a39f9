/*
 * Tests the UTF-8 helpers. These cover counting and cutting by code point or by byte budget,
 * validation and sanitising, UTF-16 conversion in both byte orders with and without a BOM, and
 * code-page conversion by name with a flag that reports lost characters.
 */
#include <gtest/gtest.h>

#include "common/encoding.h"

using namespace qln;

// The sample string has 11 bytes in 5 code points, of 1, 2, 3, 4 and 1 bytes. A budget of 5 bytes
// stops after 3 bytes, because the next sequence needs bytes 4 to 6.
TEST(Encoding, Utf8LengthAndCutting) {
  const std::string s = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB5z";  // a ä € 🎵 z
  EXPECT_EQ(Utf8Length(s), 5u);
  EXPECT_EQ(Utf8Left(s, 2), "a\xC3\xA4");
  EXPECT_EQ(Utf8Left(s, 99), s);
  // A byte budget never splits a sequence.
  EXPECT_EQ(Utf8LeftBytes(s, 2), "a");
  EXPECT_EQ(Utf8LeftBytes(s, 3), "a\xC3\xA4");
  EXPECT_EQ(Utf8LeftBytes(s, 5), "a\xC3\xA4");
  EXPECT_EQ(Utf8LeftBytes(s, 6), "a\xC3\xA4\xE2\x82\xAC");
}

// The invalid cases include a cut-off sequence, an overlong form and a stray 0xFF byte inside
// ASCII text. Whatever the input, SanitizeUtf8 must return valid UTF-8.
TEST(Encoding, MalformedUtf8) {
  struct Case {
    std::string in;
    bool valid;
  } cases[] = {
      {"plain", true},           {"\xEF\xBF\xBD", true},  // a real U+FFFD
      {"\xC3", false},           {"\xC0\xAF", false},     // overlong
      {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false},
      {"ok\xFFok", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.in), c.valid) << c.in;
    EXPECT_TRUE(IsValidUtf8(SanitizeUtf8(c.in)));
  }
}

// Utf16BomToUtf8 takes the byte order from the leading FE FF or FF FE. With the default arguments,
// Utf16ToUtf8 stops at the first NUL unit; passing false as the third argument keeps it. A lone
// surrogate followed by an odd trailing byte yields one replacement character.
TEST(Encoding, Utf16RoundTrip) {
  const std::string s = "K\xC3\xB6nig \xD0\x96 \xF0\x9F\x8E\xB5";
  for (bool be : {false, true}) {
    std::string u16 = Utf8ToUtf16(s, be);
    EXPECT_EQ(Utf16ToUtf8(u16, be), s);
  }
  EXPECT_EQ(Utf16BomToUtf8(std::string("\xFE\xFF\x00\x41", 4)), "A");
  EXPECT_EQ(Utf16BomToUtf8(std::string("\xFF\xFE\x41\x00", 4)), "A");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x41\x00\x00\x00\x42\x00", 6), false), "A");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x41\x00\x00\x00\x42\x00", 6), false, false),
            std::string("A\0B", 3));
  // A lone surrogate and an odd trailing byte.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x00\xD8\x41", 3), false), "\xEF\xBF\xBD");
}

TEST(Encoding, CodePages) {
  // Windows-1252: 0x80 is the euro sign, 0xE4 is ä; 0x81 is undefined and reads as U+0081.
  EXPECT_EQ(CodePageToUtf8("\x80\xE4\x81", "WINDOWS-1252"), "\xE2\x82\xAC\xC3\xA4\xC2\x81");
  // lossless reports whether every character had a mapping in the target code page. A character
  // with no mapping becomes '?' and clears the flag.
  bool lossless = false;
  EXPECT_EQ(Utf8ToCodePage("\xE2\x82\xAC\xC3\xA4", "WINDOWS-1252", &lossless), "\x80\xE4");
  EXPECT_TRUE(lossless);
  EXPECT_EQ(Utf8ToCodePage("a\xD0\x96", "WINDOWS-1252", &lossless), "a?");
  EXPECT_FALSE(lossless);
  // Windows-1251 holds Cyrillic.
  EXPECT_EQ(Utf8ToCodePage("\xD0\x96", "WINDOWS-1251", &lossless), "\xC6");
  EXPECT_TRUE(lossless);
  EXPECT_EQ(CodePageToUtf8("\xC6", "WINDOWS-1251"), "\xD0\x96");
  EXPECT_TRUE(IsKnownCodePage("ISO-8859-1"));
  EXPECT_FALSE(IsKnownCodePage("NO-SUCH-CODEPAGE"));
  EXPECT_EQ(TagCodePage(), "WINDOWS-1252");
}
