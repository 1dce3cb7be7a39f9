/*
 * Checks TAPEtag against APE tags at the end of a file, both hand-built (items plus a 32-byte
 * footer, optionally a header) and copied from a Musepack fixture. Each test writes raw bytes with
 * WriteFileBytes, reads them through TAPEtag and compares fields or whole file contents. The cases
 * cover key and value rules, finding the tag in front of an ID3v1 block, and keeping audio,
 * unknown items and a trailing ID3v1 tag on save and removal. They also check that failing writes
 * and damaged sizes leave the file untouched.
 */
#include <gtest/gtest.h>

#include "common/encoding.h"
#include "tags/apetag.h"
#include "tags/id3v1.h"
#include "tagtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// Little-endian, low byte first. For example, LE(2000) gives the bytes D0 07 00 00.
std::string LE(uint32_t v) { return Bytes({int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24)}); }

// The length field counts only the value, not the key or its zero byte. Item("Title", "x") is
// therefore 4 + 4 + 5 + 1 + 1 = 15 bytes.
std::string Item(const std::string& key, const std::string& value, uint32_t flags = 0) {
  return LE(uint32_t(value.size())) + LE(flags) + key + '\0' + value;
}

// The size field counts the items plus the 32-byte footer but never the header, so one 15-byte
// item gives 47. When a header is present, both copies carry 0x80000000, and the header alone also
// carries 0x20000000.
std::string ApeTag(const std::string& items, int count, int version = 2000, bool header = false) {
  const uint32_t size = uint32_t(items.size() + 32);
  const uint32_t flags = header ? 0x80000000u : 0;
  std::string tag;
  if (header) tag = "APETAGEX" + LE(version) + LE(size) + LE(count) + LE(flags | 0x20000000u) + std::string(8, '\0');
  return tag + items + "APETAGEX" + LE(version) + LE(size) + LE(count) + LE(flags) + std::string(8, '\0');
}

const std::string kAudio(2000, '\x42');
// 3 + 30 + 95 = 128 bytes, a complete ID3v1 block starting with "TAG".
const std::string kId3v1 = "TAG" + std::string(30, 'v') + std::string(95, '\0');

// A read reports true even when no tag is found, as the 300-byte file below shows. Exists() is
// what tells whether a tag was there.
TAPEtag ReadApe(const std::string& path) {
  TAPEtag t;
  EXPECT_TRUE(t.ReadFromFile(path));
  return t;
}

}  // namespace

TEST(APEtag, ReadsMusepackFixture) {
  // mpcenc writes an APE 2.0 tag with a header; values as given to it.
  TAPEtag t = ReadApe(DataPath("tags/musepack.mpc"));
  EXPECT_TRUE(t.Exists());
  EXPECT_EQ(t.Version(), 2000);
  EXPECT_EQ(t.Title(), "Ünïcode Title");
  EXPECT_EQ(t.Artist(), "Артист");
  EXPECT_EQ(t.Album(), "Album");
  EXPECT_EQ(t.Track(), 4);
  EXPECT_EQ(t.Year(), "1999");
  EXPECT_EQ(t.Genre(), "Jazz");
  EXPECT_EQ(t.Comment(), "Comment ✓");
  EXPECT_EQ(t.Copyright(), "(c) Me");
}

// Track values are parsed up to the first non-digit and kept to their low byte: "7/12" gives 7,
// "B1" gives 0, and 300 gives 300 - 256 = 44. Damaged items leave the title empty but the tag
// still counts as existing.
TEST(APEtag, ItemRules) {
  struct Case {
    const char* what;
    std::string items;
    int count, version;
    std::string title;
    int track;
  } cases[] = {
      {"2.0 UTF-8", Item("Title", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xb5"), 1, 2000, "café ✓ 🎵", 0},
      {"1.0 8-bit text", Item("Title", "caf\xe9"), 1, 1000, "café", 0},
      {"key TITLE", Item("TITLE", "x"), 1, 2000, "x", 0},
      {"key title", Item("title", "x"), 1, 2000, "x", 0},
      {"key Subtitle is skipped", Item("Subtitle", "x"), 1, 2000, "", 0},
      {"track 7/12", Item("Track", "7/12"), 1, 2000, "", 7},
      {"track B1", Item("Track", "B1"), 1, 2000, "", 0},
      {"track 300 keeps its low byte", Item("Track", "300"), 1, 2000, "", 44},
      {"long value read whole", Item("Title", std::string(600, 'L')), 1, 2000, std::string(600, 'L'), 0},
      {"several values: the first", Item("Title", std::string("one\0two", 7)), 1, 2000, "one", 0},
      {"count larger than the items", Item("Title", "x"), 1000000, 2000, "x", 0},
      {"key without its zero byte", LE(5) + LE(0) + "Titlexxxxxxxx", 1, 2000, "", 0},
      {"value past the end", LE(5000) + LE(0) + "Title" + '\0' + "x", 1, 2000, "", 0},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    // With the 128-byte ID3v1 block appended, the 32-byte footer ends 128 bytes before the file
    // end.
    for (bool id3v1 : {false, true}) {  // the footer is found 160 bytes before the end then
      const std::string path = dir.File("a.mpc");
      WriteFileBytes(path, kAudio + ApeTag(c.items, c.count, c.version) + (id3v1 ? kId3v1 : ""));
      TAPEtag t = ReadApe(path);
      EXPECT_TRUE(t.Exists()) << c.what;
      EXPECT_EQ(t.Version(), c.version) << c.what;
      EXPECT_EQ(t.Size(), int(c.items.size() + 32)) << c.what;
      EXPECT_EQ(t.Title(), c.title) << c.what;
      EXPECT_EQ(t.Track(), c.track) << c.what;
    }
  }
  // "TAG" 128 bytes before the end inside an APE tag that ends the file is no ID3v1 tag.
  {
    const std::string path = dir.File("b.mpc");
    // The first item is 4 + 4 + 7 + 1 = 16 bytes before its value, and the items total 97 + 15 =
    // 112. With the footer the tag is 144 bytes, so "TAG" starts exactly 144 - 16 = 128 bytes from
    // the end.
    const std::string items = Item("Comment", "TAG" + std::string(78, 'x')) + Item("Title", "t");
    WriteFileBytes(path, kAudio + ApeTag(items, 2));
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    EXPECT_EQ(ReadApe(path).Title(), "t");
    TID3v1 v1;
    ASSERT_TRUE(v1.ReadFromFile(path));
    EXPECT_FALSE(v1.Exists());
    // The same in a file of 128 bytes: "TAG", then an APE tag.
    WriteFileBytes(path, "TAG" + ApeTag(Item("Title", std::string(79, 't')), 1));
    ASSERT_EQ(ReadFileBytes(path).size(), 128u);
    EXPECT_EQ(ReadApe(path).Title(), std::string(79, 't'));
  }
  TTempDir d2;
  const std::string small = d2.File("s");
  // 31 bytes is shorter than a footer, and the read fails. A 300-byte file without "APETAGEX"
  // reads fine and has no tag.
  WriteFileBytes(small, std::string(31, 'x'));
  TAPEtag t;
  EXPECT_FALSE(t.ReadFromFile(small));
  WriteFileBytes(small, std::string(300, 'x'));
  EXPECT_TRUE(t.ReadFromFile(small));
  EXPECT_FALSE(t.Exists());
}

TEST(APEtag, SaveKeepsOtherItemsAndTheID3v1Tag) {
  TTempDir dir;
  const std::string path = dir.File("a.mpc");
  CopyFileTo(DataPath("tags/musepack.mpc"), path);
  // An ID3v1 tag after the APE tag, as some taggers leave it.
  TID3v1 v1;
  v1.SetTitle("v1 title");
  ASSERT_TRUE(v1.SaveToFile(path));
  TAPEtag before = ReadApe(path);
  const std::string original = ReadFileBytes(path);
  // The fixture's tag has a header, which Size() does not include. The audio therefore ends 128
  // (ID3v1) + Size() + 32 (header) bytes before the file end.
  const std::string audioHash = Md5(original.substr(0, original.size() - 128 - before.Size() - 32));

  TAPEtag t = before;
  t.SetTitle("Новый");
  t.SetTrack(12);
  t.SetGenre("");
  ASSERT_TRUE(t.SaveToFile(path));
  TAPEtag back = ReadApe(path);
  EXPECT_EQ(back.Version(), 2000);
  EXPECT_EQ(back.Title(), "Новый");
  EXPECT_EQ(back.Track(), 12);
  EXPECT_EQ(back.Genre(), "");
  EXPECT_EQ(back.Artist(), "Артист");
  EXPECT_EQ(back.Comment(), "Comment ✓");
  const std::string after = ReadFileBytes(path);
  // The replay-gain item is not one of TAPEtag's fields and must survive the save.
  EXPECT_NE(after.find(Item("REPLAYGAIN_TRACK_GAIN", "-3.00 dB").substr(4)), std::string::npos);
  EXPECT_EQ(after.substr(after.size() - 128), original.substr(original.size() - 128));
  // Only back.Size() is subtracted here, with no 32 for a header, because a saved tag is written
  // without one.
  EXPECT_EQ(Md5(after.substr(0, after.size() - 128 - back.Size())), audioHash);
  TID3v1 v1After;
  ASSERT_TRUE(v1After.ReadFromFile(path));
  EXPECT_EQ(v1After.Title(), "v1 title");

  // Removing the APE tag leaves audio and the ID3v1 tag.
  ASSERT_TRUE(back.RemoveFromFile(path));
  const std::string removed = ReadFileBytes(path);
  EXPECT_EQ(Md5(removed.substr(0, removed.size() - 128)), audioHash);
  EXPECT_EQ(removed.substr(removed.size() - 128), original.substr(original.size() - 128));
  EXPECT_FALSE(ReadApe(path).Exists());
  // Nothing to remove: true, nothing changes.
  ASSERT_TRUE(back.RemoveFromFile(path));
  EXPECT_EQ(ReadFileBytes(path), removed);
}

TEST(APEtag, SaveLayout) {
  TTempDir dir;
  const std::string path = dir.File("a.mpc");
  WriteFileBytes(path, kAudio);
  TAPEtag t;
  t.SetTitle("  Title  ");
  ASSERT_TRUE(t.SaveToFile(path));
  // One item of 4 + 4 + 6 + 5 bytes (2.0 values carry no terminating zero) and a footer.
  EXPECT_EQ(ReadFileBytes(path), kAudio + ApeTag(Item("Title", "Title"), 1));
  // A version 1.0 tag is written back as 2.0: its other 8-bit values become UTF-8.
  WriteFileBytes(path, kAudio + ApeTag(Item("Artist", "M\xf6tley") + Item("Mood", "s\xfc\xdf"), 2, 1000));
  TAPEtag old = ReadApe(path);
  EXPECT_EQ(old.Artist(), "Mötley");
  old.SetTitle("T");
  // The class's own fields are written first, and the other items follow in their old order.
  ASSERT_TRUE(old.SaveToFile(path));
  EXPECT_EQ(ReadFileBytes(path),
            kAudio + ApeTag(Item("Title", "T") + Item("Artist", "Mötley") + Item("Mood", "süß"), 3));
  // Clearing the fields leaves the other items; with no items at all no tag is left.
  TAPEtag none;
  ASSERT_TRUE(none.SaveToFile(path));
  EXPECT_EQ(ReadFileBytes(path), kAudio + ApeTag(Item("Mood", "süß"), 1));
  WriteFileBytes(path, kAudio + ApeTag(Item("Title", "x"), 1));
  ASSERT_TRUE(none.SaveToFile(path));
  EXPECT_EQ(ReadFileBytes(path), kAudio);
  // A header in front of the items goes with the tag.
  WriteFileBytes(path, kAudio + ApeTag(Item("Title", "x"), 1, 2000, true));
  ASSERT_TRUE(none.RemoveFromFile(path));
  EXPECT_EQ(ReadFileBytes(path), kAudio);
}

TEST(APEtag, FailedWritesLeaveTheFileAlone) {
  TTempDir dir;
  const std::string path = dir.File("a.mpc");
  const std::string original = kAudio + ApeTag(Item("Title", "x"), 1) + kId3v1;
  WriteFileBytes(path, original);
  TAPEtag t;
  t.SetComment(std::string(500, 'c'));
  {
    // The new 500-byte comment would grow the file well past original + 10 bytes, so the write
    // fails with EFBIG partway.
    TFileSizeLimit limit(original.size() + 10);
    EXPECT_FALSE(t.SaveToFile(path));
  }
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_FALSE(t.SaveToFile(dir.File("gone/a.mpc")));
  // A damaged size is never cut.
  const std::string damaged = kAudio + "APETAGEX" + LE(2000) + LE(999999) + LE(1) + LE(0) + std::string(8, '\0');
  // The footer claims 999999 bytes, more than the file holds. Both save and remove refuse and
  // leave the bytes as they are.
  WriteFileBytes(path, damaged);
  EXPECT_FALSE(t.SaveToFile(path));
  EXPECT_FALSE(t.RemoveFromFile(path));
  EXPECT_EQ(ReadFileBytes(path), damaged);
}
