/*
 * Checks TID3v1 against the 128-byte block at the end of a file. RawTag builds blocks byte by byte
 * so each field, the comment's last two bytes and the genre byte can be set exactly. The tests
 * cover the genre table, telling v1.0 from v1.1 and the track number, decoding through the chosen
 * code page, the setters' limits, and saving, replacing and removing a tag. They also check reads
 * of short or tagless files and failed writes that must leave the file unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/encoding.h"
#include "tagtest.h"
#include "tags/id3v1.h"

using namespace qln;
using namespace qln::test;

namespace {

// Pads with zero bytes, or cuts, to exactly width bytes.
std::string Field(std::string s, size_t width) {
  s.resize(width, '\0');
  return s;
}

// 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, the full block.
std::string RawTag(const std::string& title, const std::string& artist, const std::string& album,
                   const std::string& year, const std::string& comment30, int genre) {
  std::string t = "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4) +
                  Field(comment30, 30);
  t += static_cast<char>(genre);
  return t;
}

const std::string kAudio(1000, '\x55');

}  // namespace

// These entries pin the table's exact spellings, so a change in any name shows up here.
TEST(ID3v1, GenreTable) {
  EXPECT_EQ(GenreNames.size(), 148u);
  EXPECT_STREQ(GenreNames[0], "Blues");
  EXPECT_STREQ(GenreNames[67], "Psychadelic");
  EXPECT_STREQ(GenreNames[85], "Bebob");
  EXPECT_STREQ(GenreNames[93], "Psychedelic Rock");
  EXPECT_STREQ(GenreNames[123], "A capella");
  EXPECT_STREQ(GenreNames[147], "Synthpop");
}

// The comment's last two bytes decide the version. A zero then a non-zero byte (or a space then a
// non-space) is v1.1, with the track in the second byte: 'x' gives 120, and the comment shrinks to
// 28. Otherwise the tag is v1.0 with a 30-byte comment, and trailing spaces or zeros are stripped.
TEST(ID3v1, ReadsVersionTrackAndCommentWidth) {
  struct Case {
    int b125, b126;
    int version, track;
    size_t commentLen;
  } cases[] = {
      {0, 5, 2, 5, 28},       // ID3v1.1
      {32, 'x', 2, 120, 28},  // space then a non-space also counts as v1.1
      {32, 32, 1, 0, 28},     // both spaces: v1.0, 30-byte comment (trailing spaces stripped)
      {0, 0, 1, 0, 28},       // zero track: v1.0, trailing zeros stripped
      {'a', 'b', 1, 0, 30},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    std::string comment(28, 'c');
    comment += static_cast<char>(c.b125);
    comment += static_cast<char>(c.b126);
    const std::string path = dir.File("a.mp3");
    // Genre byte 17 names "Rock" in the table.
    WriteFileBytes(path, kAudio + RawTag("T", "A", "Al", "1999", comment, 17));
    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(path));
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(tag.VersionID(), c.version) << c.b125 << "/" << c.b126;
    EXPECT_EQ(tag.Track(), c.track);
    EXPECT_EQ(tag.Comment().size(), c.commentLen) << c.b125 << "/" << c.b126;
    EXPECT_EQ(tag.Genre(), "Rock");
  }
}

TEST(ID3v1, FieldRules) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  // A zero byte inside a field does not end it; trailing blanks go; bytes are Windows-1252.
  WriteFileBytes(path, kAudio + RawTag(std::string("abc\0def", 7), "Caf\xe9 \x80 \t ", "", "20",
                                       "", 200));
  // Byte 0xE9 decodes to é and 0x80 to € under Windows-1252. Genre 200 lies past the 148-entry
  // table, so its ID is kept and its text is empty.
  TID3v1 tag;
  ASSERT_TRUE(tag.ReadFromFile(path));
  EXPECT_EQ(tag.Title(), std::string("abc\0def", 7));
  EXPECT_EQ(tag.Artist(), "Caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(tag.Year(), "20");
  EXPECT_EQ(tag.GenreID(), 200);
  EXPECT_EQ(tag.Genre(), "");

  // Other legacy code pages can be chosen for reading.
  SetTagCodePage("WINDOWS-1251");
  WriteFileBytes(path, kAudio + RawTag("\xcf\xf0\xe8\xe2\xe5\xf2", "", "", "", "", 0));
  ASSERT_TRUE(tag.ReadFromFile(path));
  SetTagCodePage("WINDOWS-1252");
  EXPECT_EQ(tag.Title(), "Привет");
}

// None of these is a valid tag: an empty file, "TAG" alone, one byte short of 128, and 500 zero
// bytes. A read still succeeds, clears the title set before it, and resets the genre to 255 and
// the version to 1. Removal then changes nothing.
TEST(ID3v1, NoTagAndShortFiles) {
  TTempDir dir;
  for (const std::string& content : {std::string(), std::string("TAG"), std::string(127, 'x'),
                                     std::string(500, '\0')}) {
    const std::string path = dir.File("a.mp3");
    WriteFileBytes(path, content);
    TID3v1 tag;
    tag.SetTitle("x");
    EXPECT_TRUE(tag.ReadFromFile(path));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.GenreID(), 255);
    EXPECT_EQ(tag.VersionID(), 1);
    EXPECT_TRUE(tag.RemoveFromFile(path));
    EXPECT_EQ(ReadFileBytes(path), content);
  }
  TID3v1 tag;
  // A missing file also reads as true with no tag.
  EXPECT_TRUE(tag.ReadFromFile(dir.File("missing.mp3")));
  EXPECT_FALSE(tag.Exists());
}

// Limits count characters, not bytes. Of 32 two-byte Greek letters, 30 are kept (60 bytes), and
// the year keeps 4 characters. Trailing blanks are dropped and leading ones kept.
TEST(ID3v1, SettersCutByCharacters) {
  TID3v1 tag;
  const std::string greek = "αβγδεζηθικλμνξοπρστυφχψωαβγδεζηθ";  // 32 letters, 2 bytes each
  tag.SetTitle(greek + "   \t");
  EXPECT_EQ(Utf8Length(tag.Title()), 30u);
  EXPECT_EQ(tag.Title(), Utf8Left(greek, 30));
  tag.SetYear("20041");
  EXPECT_EQ(tag.Year(), "2004");
  tag.SetArtist("  lead kept  ");
  EXPECT_EQ(tag.Artist(), "  lead kept");
}

TEST(ID3v1, SaveRoundTripAndSizes) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteFileBytes(path, kAudio);
  TID3v1 tag;
  tag.SetTitle("Café € Ünïcode");
  tag.SetArtist("Дмитрий");  // not in Windows-1252: "?" on disk
  tag.SetAlbum("Album");
  tag.SetYear("2004");
  tag.SetComment(std::string(30, 'k'));
  tag.SetTrack(7);
  tag.SetGenreID(147);
  ASSERT_TRUE(tag.SaveToFile(path));
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), kAudio.size() + 128);
  EXPECT_EQ(bytes.substr(0, kAudio.size()), kAudio);
  // A comment longer than 28 characters gives way to the track number.
  EXPECT_EQ(bytes.substr(kAudio.size() + 97, 30), std::string(28, 'k') + Bytes({0, 7}));

  TID3v1 back;
  ASSERT_TRUE(back.ReadFromFile(path));
  EXPECT_TRUE(back.Exists());
  EXPECT_EQ(back.VersionID(), 2);
  EXPECT_EQ(back.Title(), "Café € Ünïcode");
  // Each of the seven Cyrillic letters became one "?" on disk.
  EXPECT_EQ(back.Artist(), "???????");
  EXPECT_EQ(back.Album(), "Album");
  EXPECT_EQ(back.Year(), "2004");
  EXPECT_EQ(back.Comment(), std::string(28, 'k'));
  EXPECT_EQ(back.Track(), 7);
  EXPECT_EQ(back.Genre(), "Synthpop");

  // Saving again replaces the tag: the size stays.
  back.SetTitle("Second");
  // Track 0 makes the saved tag v1.0, yet the comment read back stays the 28 characters stored
  // before.
  back.SetTrack(0);
  ASSERT_TRUE(back.SaveToFile(path));
  EXPECT_EQ(ReadFileBytes(path).size(), kAudio.size() + 128);
  TID3v1 again;
  ASSERT_TRUE(again.ReadFromFile(path));
  EXPECT_EQ(again.Title(), "Second");
  EXPECT_EQ(again.VersionID(), 1);
  EXPECT_EQ(again.Comment(), std::string(28, 'k'));

  ASSERT_TRUE(again.RemoveFromFile(path));
  EXPECT_EQ(ReadFileBytes(path), kAudio);
}

// Saving onto a file without write permission still succeeds and leaves it owner-writable.
TEST(ID3v1, SaveOntoReadOnlyFile) {
  TTempDir dir;
  const std::string path = dir.File("ro.mp3");
  WriteFileBytes(path, kAudio);
  chmod(path.c_str(), 0444);
  TID3v1 tag;
  tag.SetTitle("x");
  ASSERT_TRUE(tag.SaveToFile(path));
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(ReadFileBytes(path).size(), kAudio.size() + 128);
}

TEST(ID3v1, FailedWritesLeaveTheFileAlone) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteFileBytes(path, kAudio);
  TID3v1 tag;
  tag.SetTitle("x");
  {
    // The 128-byte block cannot fit under a limit of 50 extra bytes, and no partial block may
    // remain.
    TFileSizeLimit limit(kAudio.size() + 50);
    EXPECT_FALSE(tag.SaveToFile(path));
  }
  EXPECT_EQ(ReadFileBytes(path), kAudio);
  EXPECT_FALSE(tag.SaveToFile(dir.File("gone/a.mp3")));
}
