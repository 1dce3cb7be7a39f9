/*
 * Tests the FLAC reader on encoder-made fixtures and on small streams assembled in memory.
 * BlockHeader, StreamInfo and CommentBody build the metadata blocks that follow the "fLaC" marker.
 * Each stream is written to a temporary file and read back. The return value of ReadFromFile is
 * checked separately from Valid(), because a damaged later block can fail the read while
 * STREAMINFO stays usable.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "oggtestutil.h"
#include "tags/flacfile.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

std::string Fixture(const std::string& name) { return DataPath("tags2/" + name); }

// The first byte holds the last-block flag in its top bit and the type in its low bits, followed
// by a 24-bit big-endian length. Type 0 is STREAMINFO and type 4 the comment block.
std::string BlockHeader(int type, uint32_t length, bool last) {
  std::string h;
  h.push_back(static_cast<char>((last ? 0x80 : 0) | type));
  h.push_back(static_cast<char>(length >> 16));
  h.push_back(static_cast<char>(length >> 8));
  h.push_back(static_cast<char>(length));
  return h;
}

// Packs the rate (20 bits), channels minus one (3), bits minus one (5) and the 36-bit sample count
// big-endian at offset 10 of the 34-byte body. All other fields stay zero.
std::string StreamInfo(uint32_t rate, int channels, int bits, uint64_t samples, bool last) {
  std::string b(34, '\0');
  uint64_t packed = (static_cast<uint64_t>(rate) << 44) | (static_cast<uint64_t>(channels - 1) << 41) |
                    (static_cast<uint64_t>(bits - 1) << 36) | (samples & 0xFFFFFFFFFull);
  for (int i = 0; i < 8; ++i) b[10 + i] = static_cast<char>(packed >> (56 - 8 * i));
  return BlockHeader(0, 34, last) + b;
}

// Vorbis comment layout without the type byte, the "vorbis" prefix or the framing byte.
std::string CommentBody(const std::string& vendor, const std::vector<std::string>& items) {
  std::string s;
  AddLE32(s, static_cast<uint32_t>(vendor.size()));
  s += vendor;
  AddLE32(s, static_cast<uint32_t>(items.size()));
  for (const auto& i : items) {
    AddLE32(s, static_cast<uint32_t>(i.size()));
    s += i;
  }
  return s;
}

}  // namespace

TEST(FLACfile, ReadsEncoderFixtures) {
  TFLACfile f;
  ASSERT_TRUE(f.ReadFromFile(Fixture("flac_tags.flac")));
  EXPECT_TRUE(f.Valid());
  EXPECT_EQ(f.Channels(), 2);
  EXPECT_EQ(f.SampleRate(), 44100);
  EXPECT_EQ(f.BitsPerSample(), 16);
  EXPECT_EQ(f.Samples(), 88200);
  EXPECT_DOUBLE_EQ(f.Duration(), 2.0);
  // 44100 Hz × 2 channels × 16 bits gives 1411.2 kbit/s, which is reported as 1411.
  EXPECT_EQ(f.BitRate(), 1411);
  EXPECT_EQ(f.FileSize(), 53775);
  // Percent of raw PCM size: 88200 × 4 bytes = 352800, and 53775 / 352800 gives about 15.24.
  EXPECT_NEAR(f.Ratio(), 53775.0 / (88200 * 4) * 100, 1e-9);
  EXPECT_EQ(f.Title(), "Ночной полёт");
  EXPECT_EQ(f.Artist(), "坂本 龍一");
  EXPECT_EQ(f.Album(), "Album Ä");
  EXPECT_EQ(f.Track(), 7);
  EXPECT_EQ(f.TrackString(), "7");
  EXPECT_EQ(f.Date(), "1999");
  EXPECT_EQ(f.Genre(), "Jazz");
  EXPECT_EQ(f.Comment(), "FLAC comment");
  EXPECT_EQ(f.Composer(), "Composer Ω");
  EXPECT_EQ(f.Copyright(), "(c) 1999");
  EXPECT_EQ(f.Encoder(), "flac 1.4.2");
  EXPECT_NE(f.Vendor().find("libFLAC"), std::string::npos);
  EXPECT_EQ(f.VorbisComment().Count(), 10u);
  EXPECT_EQ(f.VorbisComment().Items()[0], "TITLE=Ночной полёт");
  EXPECT_EQ(f.VorbisComment().ItemSizes()[0], std::string("TITLE=Ночной полёт").size());

  // The same stream behind an ID3v2 tag.
  ASSERT_TRUE(f.ReadFromFile(Fixture("flac_id3.flac")));
  // The reader skips the 76-byte ID3v2 tag in front of the marker. Title() then reports the
  // comment block, while the tag keeps its own title.
  EXPECT_EQ(f.ID3v2Size(), 76);
  EXPECT_TRUE(f.Valid());
  EXPECT_EQ(f.Samples(), 88200);
  EXPECT_EQ(f.Title(), "Ночной полёт");
  EXPECT_TRUE(f.ID3v2().Exists());
  EXPECT_EQ(f.ID3v2().Title(), "Front");
  EXPECT_FALSE(f.ID3v1().Exists());

  // Comments after a 200 KB PICTURE block.
  ASSERT_TRUE(f.ReadFromFile(Fixture("flac_picture.flac")));
  EXPECT_EQ(f.Channels(), 1);
  EXPECT_EQ(f.SampleRate(), 22050);
  EXPECT_DOUBLE_EQ(f.Duration(), 1.0);
  EXPECT_EQ(f.Title(), "After picture");
  EXPECT_EQ(f.Artist(), "Pic Artist");
}

TEST(FLACfile, EdgeCases) {
  TTempDir dir;
  const std::string path = dir.File("e.flac");
  const std::string comments = CommentBody("vendor", {"TITLE=t", "ARTIST=a"});
  // Each case lists the file bytes, the expected ReadFromFile result, the expected validity, and
  // the expected sample count and title. A bare marker, zero samples, or a first block that is not
  // STREAMINFO all read without error but are not valid.
  struct TCase {
    const char* what;
    std::string bytes;
    bool result;
    bool valid;
    int64_t samples;
    std::string title;
  } cases[] = {
      {"ten seconds", "fLaC" + StreamInfo(44100, 2, 16, 441000, true), true, true, 441000, ""},
      {"36-bit sample count", "fLaC" + StreamInfo(96000, 2, 24, 0x9'0000'0010ull, true), true, true,
       0x9'0000'0010ll, ""},
      {"comments", "fLaC" + StreamInfo(44100, 2, 16, 10, false) + BlockHeader(1, 10, false) +
                       std::string(10, '\0') + BlockHeader(4, static_cast<uint32_t>(comments.size()), true) + comments,
       true, true, 10, "t"},
      {"chain without last flag ends at the end of the file",
       "fLaC" + StreamInfo(44100, 2, 16, 10, false) + BlockHeader(1, 10, false) + std::string(10, '\0'),
       true, true, 10, ""},
      {"block longer than the file", "fLaC" + StreamInfo(44100, 2, 16, 10, false) + BlockHeader(1, 0xFFFFFF, false),
       true, true, 10, ""},
      {"comment block cut short",
       "fLaC" + StreamInfo(44100, 2, 16, 10, false) +
           BlockHeader(4, static_cast<uint32_t>(comments.size()) + 5, true) + comments,
       false, true, 10, ""},
      {"impossible comment length",
       "fLaC" + StreamInfo(44100, 2, 16, 10, false) + BlockHeader(4, 20, true) +
           CommentBody("v", {}).substr(0, 5) + std::string("\x01\0\0\0\xFF\xFF\xFF\x0F", 8) +
           std::string(7, 'x'),
       false, true, 10, ""},
      {"no samples", "fLaC" + StreamInfo(44100, 2, 16, 0, true), true, false, 0, ""},
      {"first block not STREAMINFO", "fLaC" + BlockHeader(1, 34, true) + std::string(34, '\x7F'), true, false, 0, ""},
      {"only the marker", "fLaC", true, false, 0, ""},
      {"ID3v2 tag and no FLAC after it", std::string("ID3\x03\0\0\0\0\0\x02", 10) + "ab" + "data", false, false, 0, ""},
      {"not FLAC", "OggS" + std::string(100, '\0'), false, false, 0, ""},
      {"empty", "", false, false, 0, ""},
  };
  // A fresh TFLACfile for each case, so no state is carried over between cases.
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TFLACfile f;
    EXPECT_EQ(f.ReadFromFile(path), c.result) << c.what;
    EXPECT_EQ(f.Valid(), c.valid) << c.what;
    EXPECT_EQ(f.Samples(), c.samples) << c.what;
    EXPECT_EQ(f.Title(), c.title) << c.what;
  }
  // 441000 / 44100 gives 10 s. The 42-byte file shows that the bit rate comes from the format
  // fields, not from the file size.
  WriteFileBytes(path, "fLaC" + StreamInfo(44100, 2, 16, 441000, true));
  TFLACfile f;
  ASSERT_TRUE(f.ReadFromFile(path));
  EXPECT_DOUBLE_EQ(f.Duration(), 10.0);
  EXPECT_EQ(f.BitRate(), 1411);
  EXPECT_EQ(f.BitsPerSample(), 16);
  // A file holding only STREAMINFO has no tags.
  EXPECT_FALSE(f.Exists());
  EXPECT_FALSE(f.ReadFromFile(dir.File("missing.flac")));
}
