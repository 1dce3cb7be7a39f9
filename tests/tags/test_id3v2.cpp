/*
 * Checks TID3v2 reading and writing of ID3v2 tags at the start of files. Reads come from fixtures
 * made by independent taggers and from tags built with the tagtest.h helpers for size, frame,
 * encoding and version edge cases. Saves must keep audio, unedited frames and any APE or ID3v1
 * trailer byte for byte. A save rewrites the tag in place when its frames fit, and otherwise
 * rebuilds the file with a 4096-byte 2.3 tag. 2.2 and 2.4 input is converted to 2.3, and failed
 * writes must leave the file, its folder listing and its permissions as they were. FieldsOf and
 * ExpectFields compare the twelve text fields in one call.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <map>

#include "common/encoding.h"
#include "tags/apetag.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tagtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// 3000 bytes following (i * 7) & 0xFF, so any shift or overwrite at the tag boundary changes the
// compared bytes.
const std::string kAudio = [] {
  std::string a;
  for (int i = 0; i < 3000; ++i) a += static_cast<char>((i * 7) & 0xFF);
  return a;
}();

std::string Fixture(const std::string& name) { return DataPath("tags/" + name); }

// The twelve text fields, in the order FieldsOf fills them.
struct TFields {
  std::string title, artist, album, track, year, genre, comment, composer, encoder, copyright,
      language, link;
};

TFields FieldsOf(const TID3v2& t) {
  return {t.Title(),    t.Artist(),  t.Album(),   t.Track(),     t.Year(),     t.Genre(),
          t.Comment(),  t.Composer(), t.Encoder(), t.Copyright(), t.Language(), t.Link()};
}

void ExpectFields(const TFields& got, const TFields& want, const std::string& what) {
  EXPECT_EQ(got.title, want.title) << what;
  EXPECT_EQ(got.artist, want.artist) << what;
  EXPECT_EQ(got.album, want.album) << what;
  EXPECT_EQ(got.track, want.track) << what;
  EXPECT_EQ(got.year, want.year) << what;
  EXPECT_EQ(got.genre, want.genre) << what;
  EXPECT_EQ(got.comment, want.comment) << what;
  EXPECT_EQ(got.composer, want.composer) << what;
  EXPECT_EQ(got.encoder, want.encoder) << what;
  EXPECT_EQ(got.copyright, want.copyright) << what;
  EXPECT_EQ(got.language, want.language) << what;
  EXPECT_EQ(got.link, want.link) << what;
}

// Expects the read to succeed. A file without a tag still reads as true, with Exists() false and
// Size() 0.
TID3v2 ReadTag(const std::string& path) {
  TID3v2 t;
  EXPECT_TRUE(t.ReadFromFile(path));
  return t;
}

// Names of the files in a folder (to see that no temporary file is left behind).
std::vector<std::string> Listing(const std::string& dir) {
  // "." and ".." are included. Sorting makes two listings comparable whatever order readdir
  // returns.
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Tags written by independent taggers, in every text encoding, read to the values
// the taggers were given (and ffprobe/eyeD3 report, see reported.txt).
TEST(ID3v2, ReadsTaggerFixtures) {
  // The same values were written by eyeD3 in three encodings, so one expectation serves all three
  // files.
  const TFields eyed3 = {"日本語のタイトル", "Дмитрий Шостакович", "Альбом", "05/09", "1957",
                         "Classical", "Комментарий ✓", "Композитор", "Энкодер", "© 2004 Ünïcödé",
                         "rus", "http://example.com/ü"};
  const TFields ffmpeg = {"中文标题", "Artíst", "אלבום", "2", "2010", "Rock", "", "", "", "", "", ""};
  struct Case {
    const char* file;
    int version;
    TFields want;
  } cases[] = {
      // encoding 0 (8-bit), with a genre stored only as a number: "(17)" gives no text
      {"tag_id3v2.mp3", 3,
       {"Plain Title", "Café Artist", "The Album", "3/12", "2004", "", "A comment", "", "", "", "",
        ""}},
      {"tag_eyed3_v23_latin1.mp3", 3,
       {"Jóga", "Björk Guðmundsdóttir", "Homogenic", "03", "1997", "Electronic", "Ça va", "", "",
        "", "", ""}},
      {"tag_eyed3_v23_utf16.mp3", 3, eyed3},    // encoding 1, UTF-16 with BOM
      {"tag_eyed3_v24_utf16be.mp3", 4, eyed3},  // encoding 2, UTF-16BE
      {"tag_eyed3_v24_utf8.mp3", 4, eyed3},     // encoding 3, UTF-8
      {"tag_ffmpeg_v23.mp3", 3, ffmpeg},  // its comment went into a TXXX frame
      {"tag_ffmpeg_v24.mp3", 4, ffmpeg},
      // mutagen: date 2001-05-17 in TDRC, genre "(13)Pop", a plain and a described comment
      {"tag_mutagen_v24.mp3", 4,
       {"Ελληνικά", "Ἀριστοτέλης", "Ἀλβούμ", "7/10", "2001", "Pop", "Plain comment", "Σύνθετης",
        "", "", "", ""}},
  };
  for (const auto& c : cases) {
    TID3v2 t = ReadTag(Fixture(c.file));
    EXPECT_TRUE(t.Exists()) << c.file;
    EXPECT_EQ(t.VersionID(), c.version) << c.file;
    EXPECT_GT(t.Size(), 10) << c.file;
    ExpectFields(FieldsOf(t), c.want, c.file);
  }
  // A plain MP3 without a tag reads successfully, with no tag and size 0.
  TID3v2 none = ReadTag(Fixture("cbr128_plain.mp3"));
  EXPECT_FALSE(none.Exists());
  EXPECT_EQ(none.Size(), 0);
}

TEST(ID3v2, TagSizeRules) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteFileBytes(path, Id3Tag(3, Id3Frame(3, "TIT2", Latin("x")), 0, 100) + kAudio);
  // Size is header + frames + padding. A TIT2 frame with one-byte text is 10 + 2 bytes, so this
  // gives 10 + 12 + 100.
  EXPECT_EQ(ReadTag(path).Size(), 10 + 12 + 100);
  // A footer adds ten bytes.
  WriteFileBytes(path, Id3Tag(4, Id3Frame(4, "TIT2", Latin("x")), 0x10) + std::string(10, 'F') + kAudio);
  EXPECT_EQ(ReadTag(path).Size(), 10 + 12 + 10);
  // A declared size beyond the file gives 0.
  WriteFileBytes(path, "ID3" + Bytes({3, 0, 0}) + Syncsafe(100000) + Id3Frame(3, "TIT2", Latin("x")));
  TID3v2 t = ReadTag(path);
  EXPECT_TRUE(t.Exists());
  EXPECT_EQ(t.Size(), 0);
  EXPECT_EQ(t.Title(), "");
  // Shorter than a header: the read fails.
  WriteFileBytes(path, "ID3");
  EXPECT_FALSE(t.ReadFromFile(path));
  EXPECT_FALSE(t.ReadFromFile(dir.File("missing.mp3")));
}

// Hand-made tags for the cases taggers seldom produce.
TEST(ID3v2, FrameEdgeCases) {
  const std::string utf16be = Bytes({1, 0xFE, 0xFF, 0x04, 0x1F, 0x04, 0x40, 0x04, 0x38});  // "При"
  const std::string utf16le = Bytes({1, 0xFF, 0xFE, 0x1F, 0x04, 0x40, 0x04, 0x38, 0x04});
  std::string big(2000, 'L');
  // Notable cases: syncsafe 00 00 01 48 is 1 * 128 + 0x48 = 200 while the plain value 0x148 is
  // 328, and the reader also copes with a plain size in a 2.4 tag. "(13)" alone gives no genre
  // text. TYER wins over TDRC. A comment without a description wins over described ones. Zero
  // padding, a compressed frame or a frame running past the tag stops or skips reading.
  struct Case {
    const char* what;
    std::string tag;
    int version;
    std::string title, year, genre, comment;
  } cases[] = {
      {"UTF-16 little endian", Id3Tag(3, Id3Frame(3, "TIT2", utf16le)), 3, "При", "", "", ""},
      {"UTF-16 big endian BOM", Id3Tag(3, Id3Frame(3, "TIT2", utf16be)), 3, "При", "", "", ""},
      {"UTF-8 in 2.4", Id3Tag(4, Id3Frame(4, "TIT2", "\x03Grüße")), 4, "Grüße", "", "", ""},
      {"TIT1 when TIT2 is empty", Id3Tag(3, Id3Frame(3, "TIT2", Latin("")) + Id3Frame(3, "TIT1", Latin("Group"))),
       3, "Group", "", "", ""},
      {"genre (13)", Id3Tag(3, Id3Frame(3, "TCON", Latin("(13)"))), 3, "", "", "", ""},
      {"genre (13)Pop", Id3Tag(3, Id3Frame(3, "TCON", Latin("(13)Pop"))), 3, "", "", "Pop", ""},
      {"genre Pop", Id3Tag(3, Id3Frame(3, "TCON", Latin("Pop"))), 3, "", "", "Pop", ""},
      {"TDRC for the year", Id3Tag(4, Id3Frame(4, "TDRC", Latin("2004-05-01"))), 4, "", "2004", "", ""},
      {"TYER wins over TDRC", Id3Tag(3, Id3Frame(3, "TDRC", Latin("2004")) + Id3Frame(3, "TYER", Latin("1999"))),
       3, "", "1999", "", ""},
      {"2.4 syncsafe size 0x148 = 200 bytes",
       Id3Tag(4, Id3Frame(4, "PRIV", std::string(200, 'p')) + Id3Frame(4, "TIT2", Latin("After"))), 4,
       "After", "", "", ""},
      {"2.3 size 0x148 = 328 bytes",
       Id3Tag(3, "PRIV" + Bytes({0, 0, 1, 0x48, 0, 0}) + std::string(328, 'p') + Id3Frame(3, "TIT2", Latin("After"))),
       3, "After", "", "", ""},
      {"2.4 plain size written by an old tagger",
       Id3Tag(4, "PRIV" + BE(200, 4) + Bytes({0, 0}) + std::string(200, 'p') + Id3Frame(4, "TIT2", Latin("After"))),
       4, "After", "", "", ""},
      {"long text read whole", Id3Tag(3, Id3Frame(3, "TIT2", Latin(big))), 3, big, "", "", ""},
      {"2.3 extended header skipped",
       Id3Tag(3, BE(6, 4) + std::string(6, '\0') + Id3Frame(3, "TIT2", Latin("Ext")), 0x40), 3, "Ext", "", "", ""},
      {"2.4 extended header skipped",
       Id3Tag(4, Syncsafe(6) + Bytes({1, 0}) + Id3Frame(4, "TIT2", Latin("Ext")), 0x40), 4, "Ext", "", "", ""},
      {"2.3 whole-tag unsynchronisation",
       Id3Tag(3, "TIT2" + BE(4, 4) + Bytes({0, 0, 0, 0xFF, 0, 0x41, 0xFF, 0, 0xE0}), 0x80), 3,
       "\xc3\xbf" "A\xc3\xbf", "", "", ""},
      {"2.4 frame unsynchronisation and length indicator",
       Id3Tag(4, "TIT2" + Syncsafe(9) + Bytes({0, 3}) + Syncsafe(4) + Bytes({0, 0xFF, 0, 0xE0, 0x42})),
       4, "\xc3\xbf\xc3\xa0" "B", "", "", ""},
      {"major version 5 is not read", Id3Tag(5, Id3Frame(4, "TIT2", Latin("x"))), 5, "", "", "", ""},
      {"2.2 frames", Id3Tag(2, Id3Frame(2, "TT2", Latin("Old")) + Id3Frame(2, "TYE", Latin("1990")) +
                                   Id3Frame(2, "COM", Latin("eng") + std::string(1, '\0') + "c22")),
       2, "Old", "1990", "", "c22"},
      {"comment without description wins",
       Id3Tag(3, Id3Frame(3, "COMM", Latin("eng") + "Notes" + '\0' + "described") +
                     Id3Frame(3, "COMM", Latin("eng") + '\0' + "plain") +
                     Id3Frame(3, "COMM", Latin("eng") + "iTunNORM" + '\0' + " 0000")),
       3, "", "", "", "plain"},
      {"UTF-16 comment", Id3Tag(3, Id3Frame(3, "COMM", Bytes({1}) + "eng" + Bytes({0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'h', 0, 'i', 0}))),
       3, "", "", "", "hi"},
      {"compressed frame skipped", Id3Tag(3, Id3Frame(3, "TIT2", Latin("zz"), 0, 0x80)), 3, "", "", "", ""},
      {"padding ends the scan", Id3Tag(3, std::string(20, '\0') + Id3Frame(3, "TIT2", Latin("late"))), 3, "", "", "", ""},
      {"frame past the tag end", Id3Tag(3, "TIT2" + BE(1000, 4) + Bytes({0, 0}) + Latin("x")), 3, "", "", "", ""},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.File("a.mp3");
    WriteFileBytes(path, c.tag + kAudio);
    TID3v2 t = ReadTag(path);
    EXPECT_TRUE(t.Exists()) << c.what;
    EXPECT_EQ(t.VersionID(), c.version) << c.what;
    // Every hand-built tag has no padding, so Size() must equal its whole length.
    EXPECT_EQ(t.Size(), int(c.tag.size())) << c.what;
    EXPECT_EQ(t.Title(), c.title) << c.what;
    EXPECT_EQ(t.Year(), c.year) << c.what;
    EXPECT_EQ(t.Genre(), c.genre) << c.what;
    EXPECT_EQ(t.Comment(), c.comment) << c.what;
  }
}

// A new tag is 4096 bytes. The 2048-byte tag (10 header + 14 frame + 2024 padding) has room and
// keeps its size, while 6000 shrinks to 4096. With a declared size past the file, the old 10-byte
// header stays and is treated as audio.
TEST(ID3v2, SaveSizes) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  struct Case {
    const char* what;
    std::string before;
    size_t wantSize;
  } cases[] = {
      {"no tag: grows by 4096", kAudio, kAudio.size() + 4096},
      {"2048-byte tag: same size", Id3Tag(3, Id3Frame(3, "TIT2", Latin("old")), 0, 2048 - 24) + kAudio,
       kAudio.size() + 2048},
      {"6000-byte tag: shrinks to 4096", Id3Tag(3, Id3Frame(3, "TIT2", Latin("old")), 0, 6000 - 24) + kAudio,
       kAudio.size() + 4096},
      {"size beyond the file: whole file kept after the tag",
       "ID3" + Bytes({3, 0, 0}) + Syncsafe(900000) + kAudio, 4096 + 10 + kAudio.size()},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, c.before);
    TID3v2 t;
    t.SetTitle("Title");
    ASSERT_TRUE(t.SaveToFile(path)) << c.what;
    std::string after = ReadFileBytes(path);
    EXPECT_EQ(after.size(), c.wantSize) << c.what;
    EXPECT_EQ(after.substr(after.size() - kAudio.size()), kAudio) << c.what;
    TID3v2 back = ReadTag(path);
    EXPECT_EQ(back.VersionID(), 3) << c.what;
    EXPECT_EQ(back.Title(), "Title") << c.what;
    // The title frame comes first, then zero padding.
    EXPECT_EQ(after.substr(10, 16), "TIT2" + BE(6, 4) + Bytes({0, 0, 0}) + "Title") << c.what;
    EXPECT_EQ(after[26], '\0') << c.what;
  }
  // With every field empty only header and padding remain.
  WriteFileBytes(path, kAudio);
  TID3v2 empty;
  ASSERT_TRUE(empty.SaveToFile(path));
  std::string after = ReadFileBytes(path);
  // 4096 - 10 = 4086 bytes of padding after the header.
  EXPECT_EQ(after.substr(0, 10), "ID3" + Bytes({3, 0, 0}) + Syncsafe(4086));
  EXPECT_EQ(after.substr(10, 4086), std::string(4086, '\0'));
}

TEST(ID3v2, SaveRoundTripsEveryFieldAndEncoding) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  const std::string id3v1 = "TAG" + std::string(125, 'v');
  // One item, "Title" = "hello", in a footer of version 2000 (D0 07) whose size is the items plus
  // 32.
  const std::string ape = [] {
    std::string a = Bytes({5, 0, 0, 0, 0, 0, 0, 0}) + "Title" + '\0' + "hello";
    return a + "APETAGEX" + Bytes({0xD0, 0x07, 0, 0}) + Bytes({int(a.size() + 32), 0, 0, 0}) +
           Bytes({1, 0, 0, 0}) + std::string(12, '\0');
  }();
  WriteFileBytes(path, kAudio + ape + id3v1);
  TID3v2 t;
  // The surrounding spaces are trimmed, as the check after the round trip shows.
  t.SetTitle("  Ｔｉｔｌｅ 日本  ");
  t.SetArtist("Mötley Crüe");  // Latin-1: written as 8-bit text
  t.SetAlbum("€uro");          // Windows-1252 has €, Latin-1 does not: UTF-16
  t.SetTrack("3/12");
  t.SetYear("2004");
  t.SetGenre("Rock");
  t.SetComment("Комментарий");
  t.SetComposer("Ἀριστοτέλης 🎵");  // outside the BMP: surrogate pairs
  t.SetEncoder("LAME");
  t.SetCopyright("©");
  t.SetLanguage("eng");
  t.SetLink("http://example.com/ä");
  ASSERT_TRUE(t.SaveToFile(path));
  TID3v2 back = ReadTag(path);
  ExpectFields(FieldsOf(back), FieldsOf(t), "round trip");
  EXPECT_EQ(back.Title(), "Ｔｉｔｌｅ 日本");
  const std::string bytes = ReadFileBytes(path);
  // Size 12 is one encoding byte plus the 11 Latin-1 bytes of "Mötley Crüe".
  EXPECT_NE(bytes.find("TPE1" + BE(12, 4) + Bytes({0, 0, 0}) + "M\xf6tley Cr\xfc" "e"), std::string::npos);
  // Size 11 is encoding 1, the FF FE byte order mark and 4 characters of 2 bytes each. € is stored
  // as AC 20.
  EXPECT_NE(bytes.find("TALB" + BE(11, 4) + Bytes({0, 0, 1, 0xFF, 0xFE, 0xAC, 0x20})), std::string::npos);
  // Audio, APE and ID3v1 after the tag are untouched.
  EXPECT_EQ(bytes.substr(4096), kAudio + ape + id3v1);
  TAPEtag apeTag;
  ASSERT_TRUE(apeTag.ReadFromFile(path));
  EXPECT_EQ(apeTag.Title(), "hello");

  // A save in place keeps the same bytes after the tag too.
  back.SetTitle("Second");
  // The tag has room for "Second", so the file keeps its size.
  ASSERT_TRUE(back.SaveToFile(path));
  const std::string again = ReadFileBytes(path);
  EXPECT_EQ(again.size(), bytes.size());
  EXPECT_EQ(again.substr(4096), kAudio + ape + id3v1);
  EXPECT_EQ(ReadTag(path).Title(), "Second");

  // Another text page for 8-bit text: what it cannot hold goes to UTF-16, never to "?".
  SetTagCodePage("WINDOWS-1251");
  TID3v2 cyr;
  cyr.SetTitle("Привет é");
  ASSERT_TRUE(cyr.SaveToFile(path));
  EXPECT_EQ(ReadTag(path).Title(), "Привет é");
  SetTagCodePage("WINDOWS-1252");
  EXPECT_EQ(ReadTag(path).Title(), "Привет é");
}

// Frames the program does not edit survive a save byte for byte, in place and rebuilt.
TEST(ID3v2, SaveKeepsOtherFrames) {
  // Frames the class does not edit: a 3000-byte picture, user text, a described comment and
  // private data.
  const std::string picture = Id3Frame(3, "APIC", Latin("image/png") + '\0' + Bytes({3}) + "desc" + '\0' +
                                                      std::string(3000, '\x89'));
  const std::string txxx = Id3Frame(3, "TXXX", Latin("MOOD") + '\0' + "calm");
  const std::string described = Id3Frame(3, "COMM", Latin("eng") + "Notes" + '\0' + "keep me");
  const std::string priv = Id3Frame(3, "PRIV", "owner" + std::string(1, '\0') + Bytes({1, 2, 3, 0xFF}));
  const std::string others = picture + txxx + described + priv;
  TTempDir dir;
  // 800 bytes of padding leave room to save in place. With none, the new title cannot fit and the
  // file is rebuilt with a 4096-byte tag.
  for (size_t padding : {size_t(800), size_t(0)}) {  // in place, then rebuilt (tag too small)
    const std::string path = dir.File("a.mp3");
    const std::string tag = Id3Tag(3, Id3Frame(3, "TIT2", Latin("old")) + others, 0, padding);
    WriteFileBytes(path, tag + kAudio);
    const std::string audioHash = Md5(kAudio);
    TID3v2 t = ReadTag(path);
    EXPECT_EQ(t.Comment(), "keep me");  // no plain comment: the described one is shown
    t.SetTitle("new title");
    t.SetComment("plain");
    ASSERT_TRUE(t.SaveToFile(path));
    const std::string after = ReadFileBytes(path);
    const bool inPlace = padding > 0;
    EXPECT_EQ(after.size(), inPlace ? tag.size() + kAudio.size() : 4096 + kAudio.size());
    // Size() marks where the audio starts, so hashing from there checks that the audio is intact.
    const uint32_t size = ReadTag(path).Size();
    EXPECT_EQ(Md5(after.substr(size)), audioHash);
    for (const auto& frame : {picture, txxx, described, priv})
      EXPECT_NE(after.find(frame), std::string::npos) << "padding " << padding;
    TID3v2 back = ReadTag(path);
    EXPECT_EQ(back.Title(), "new title");
    EXPECT_EQ(back.Comment(), "plain");
    // Clearing the comment removes what showed as the comment, nothing else.
    back.SetComment("");
    ASSERT_TRUE(back.SaveToFile(path));
    TID3v2 cleared = ReadTag(path);
    EXPECT_EQ(cleared.Comment(), "");
    EXPECT_EQ(cleared.Title(), "new title");
    const std::string last = ReadFileBytes(path);
    EXPECT_NE(last.find(picture), std::string::npos);
    EXPECT_NE(last.find(txxx), std::string::npos);
  }
}

TEST(ID3v2, SaveConvertsOtherVersions) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  // 2.4: UTF-8 user text, syncsafe sizes, a UTF-8 title left as it is.
  const std::string v24 = Id3Tag(4, Id3Frame(4, "TIT2", "\x03Grüße") +
                                        Id3Frame(4, "TXXX", "\x03Stimmung\0ruhig ü", 0) +
                                        Id3Frame(4, "TSOP", Latin("Sort"), 0x40, 0),
                                 0, 200);
  // Appending the pieces keeps the zero byte between description and value inside the string.
  std::string txxx = "\x03Stimmung";
  txxx += '\0';
  txxx += "ruhig ü";
  WriteFileBytes(path, Id3Tag(4, Id3Frame(4, "TIT2", "\x03Grüße") + Id3Frame(4, "TXXX", txxx) +
                                     Id3Frame(4, "TSOP", Latin("Sort"), 0x40, 0), 0, 200) + kAudio);
  TID3v2 t = ReadTag(path);
  EXPECT_EQ(t.Title(), "Grüße");
  t.SetArtist("Artist");
  ASSERT_TRUE(t.SaveToFile(path));
  std::string after = ReadFileBytes(path);
  // Byte 3 holds the major version, and a save always writes 2.3.
  EXPECT_EQ(after[3], 3);
  // UTF-8 does not exist in 2.3: the texts became UTF-16; status flag 0x40 moved to 0x80.
  EXPECT_NE(after.find("TXXX" + BE(1 + 2 + 16 + 2 + 2 + 14, 4) + Bytes({0, 0, 1, 0xFF, 0xFE, 'S', 0})), std::string::npos);
  EXPECT_NE(after.find("TSOP" + BE(5, 4) + Bytes({0x80, 0, 0}) + "Sort"), std::string::npos);
  TID3v2 back = ReadTag(path);
  EXPECT_EQ(back.Title(), "Grüße");
  EXPECT_EQ(back.Artist(), "Artist");
  EXPECT_EQ(after.substr(after.size() - kAudio.size()), kAudio);
  (void)v24;

  // 2.2: three-letter frames get their 2.3 names, a picture gets a MIME type.
  WriteFileBytes(path, Id3Tag(2, Id3Frame(2, "TT2", Latin("Old")) + Id3Frame(2, "TP2", Latin("Band")) +
                                     Id3Frame(2, "PIC", Latin("PNG") + Bytes({3}) + "d" + '\0' + "IMGDATA") +
                                     Id3Frame(2, "ZZZ", "unknown")) + kAudio);
  // PIC's "PNG" format becomes the MIME type "image/png", and the unknown frame ZZZ has no 2.3
  // name, so it is dropped.
  TID3v2 old = ReadTag(path);
  old.SetAlbum("New");
  ASSERT_TRUE(old.SaveToFile(path));
  after = ReadFileBytes(path);
  EXPECT_NE(after.find(Id3Frame(3, "TIT2", Latin("Old"))), std::string::npos);
  EXPECT_NE(after.find(Id3Frame(3, "TPE2", Latin("Band"))), std::string::npos);
  EXPECT_NE(after.find(Id3Frame(3, "APIC", Latin("image/png") + '\0' + Bytes({3}) + "d" + '\0' + "IMGDATA")),
            std::string::npos);
  EXPECT_EQ(after.find("ZZZ"), std::string::npos);
  TID3v2 conv = ReadTag(path);
  EXPECT_EQ(conv.Title(), "Old");
  EXPECT_EQ(conv.Album(), "New");

  // A damaged 2.4 frame (UTF-16BE link without the end of its description) is kept as it is,
  // so that it reads the same after the save.
  const std::string damaged = Id3Frame(4, "WXXX", Bytes({2, 0, 0xFF, 0xFF, 0x5F, 0x30}) + "link");
  // The damaged frame's UTF-16BE description has no two-zero terminator. The link comes from the
  // first WXXX, and the damaged one's body must appear unchanged after its 10-byte header.
  WriteFileBytes(path, Id3Tag(4, Id3Frame(4, "WXXX", Bytes({2, 0, 0}) + "http://x") + damaged) + kAudio);
  TID3v2 w = ReadTag(path);
  EXPECT_EQ(w.Link(), "http://x");
  w.SetTitle("t");
  ASSERT_TRUE(w.SaveToFile(path));
  EXPECT_EQ(ReadTag(path).Link(), "http://x");
  EXPECT_NE(ReadFileBytes(path).find(damaged.substr(10)), std::string::npos);
}

// Real tagger output: after a title change every other field reads the same, the audio hash is
// unchanged, and the picture (its PNG signature included) and the user text frames remain.
TEST(ID3v2, SaveOntoTaggerFixturesKeepsPictureAndUserText) {
  TTempDir dir;
  for (const char* name : {"tag_eyed3_v24_utf8.mp3", "tag_eyed3_v23_utf16.mp3", "tag_mutagen_v24.mp3"}) {
    const std::string path = dir.File(name);
    CopyFileTo(Fixture(name), path);
    TID3v2 t = ReadTag(path);
    const std::string before = ReadFileBytes(path);
    const std::string audio = before.substr(t.Size());
    TFields want = FieldsOf(t);
    t.SetTitle("Новое название");
    want.title = "Новое название";
    ASSERT_TRUE(t.SaveToFile(path)) << name;
    TID3v2 back = ReadTag(path);
    ExpectFields(FieldsOf(back), want, name);
    const std::string after = ReadFileBytes(path);
    EXPECT_EQ(Md5(after.substr(back.Size())), Md5(audio)) << name;
    EXPECT_NE(after.find("APIC"), std::string::npos) << name;
    EXPECT_NE(after.find("TXXX"), std::string::npos) << name;
    EXPECT_NE(after.find("\x89PNG"), std::string::npos) << name;
  }
}

// The 2.4 tag with footer flag 0x10 goes away whole, footer included. A second removal finds no
// tag and returns false, unlike TAPEtag's, which returns true.
TEST(ID3v2, Remove) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  const std::string tag = Id3Tag(4, Id3Frame(4, "TIT2", Latin("x")), 0x10) + std::string(10, 'F');
  WriteFileBytes(path, tag + kAudio);
  TID3v2 t;
  ASSERT_TRUE(t.RemoveFromFile(path));
  EXPECT_EQ(ReadFileBytes(path), kAudio);
  EXPECT_FALSE(t.RemoveFromFile(path));
  EXPECT_EQ(ReadFileBytes(path), kAudio);
}

TEST(ID3v2, FailedWritesLeaveTheFileAlone) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  const std::string tilde = path + "~";
  // A file named like a backup must survive every save, so a save may not use "file~" for itself.
  WriteFileBytes(tilde, "someone else's file");
  const std::string original = Id3Tag(3, Id3Frame(3, "TIT2", Latin("old")), 0, 100) + kAudio;
  WriteFileBytes(path, original);
  const auto before = Listing(dir.Path());
  TID3v2 t;
  t.SetTitle(std::string(200, 'x'));  // needs more room than the tag has: a rebuild
  {
    // The 200-character title forces a rebuild to a 4096-byte tag, bigger than the original
    // 124-byte tag, so the write fails under this limit.
    TFileSizeLimit limit(original.size());
    EXPECT_FALSE(t.SaveToFile(path));
  }
  EXPECT_EQ(Md5(ReadFileBytes(path)), Md5(original));
  // An unchanged listing shows no temporary file was left behind.
  EXPECT_EQ(Listing(dir.Path()), before);
  EXPECT_EQ(ReadFileBytes(tilde), "someone else's file");
  // A folder that vanished.
  EXPECT_FALSE(t.SaveToFile(dir.File("gone/a.mp3")));
  // A successful rebuild never touches "file~" either, and keeps the permissions.
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(t.SaveToFile(path));
  EXPECT_EQ(ReadFileBytes(tilde), "someone else's file");
  struct stat st {};
  stat(path.c_str(), &st);
  // The rebuilt file keeps mode 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(dir.Path()), before);
}
