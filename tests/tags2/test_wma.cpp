/*
 * Checks TWMAfile against two encoder-made fixtures and against ASF files built byte by byte in
 * memory. The helpers in the anonymous namespace compose those files. Guid turns GUID text into
 * its 16 stored bytes, Object wraps a body in a GUID and a 64-bit size, and Asf wraps the objects
 * in a header that carries the total size and an object count. Both a size and a count can be
 * overridden to write broken files. Each edge case is written to one temporary path and read by a
 * fresh TWMAfile, and the last part stretches a file with truncate to check long durations.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/encoding.h"
#include "oggtestutil.h"
#include "tags/wmafile.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

std::string Fixture(const std::string& name) { return DataPath("tags2/" + name); }

// GUID text to its file byte order.
std::string Guid(const char* text) {
  // Converts `bytes` hex pairs starting at character `at`; with swap set the bytes come out
  // reversed, so the text 01020304 gives the bytes 04 03 02 01.
  auto hex = [&](int at, int bytes, bool swap) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out.push_back(static_cast<char>(std::stoi(std::string(text + at + 2 * i, 2), nullptr, 16)));
    if (swap) std::reverse(out.begin(), out.end());
    return out;
  };
  // The offsets 0, 9, 14, 19 and 24 step over the dashes of the 36-character form. The first three
  // groups are stored reversed and the last two as written, 16 bytes in all.
  return hex(0, 4, true) + hex(9, 2, true) + hex(14, 2, true) + hex(19, 2, false) + hex(24, 6, false);
}

// Low byte first: Add16(0x1234) appends 0x34, then 0x12.
void Add16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
// Writes the low 32 bits before the high 32 bits.
void Add64(std::string& s, uint64_t v) {
  AddLE32(s, static_cast<uint32_t>(v));
  AddLE32(s, static_cast<uint32_t>(v >> 32));
}

// The header is the 16 GUID bytes plus the 8-byte size, so by default the size is 24 + body; a
// 3-byte body gives 27. A non-negative sizeOverride writes any size instead, which the edge cases
// use for 0 and for a size that wraps.
std::string Object(const char* guid, const std::string& body, int64_t sizeOverride = -1) {
  std::string s = Guid(guid);
  Add64(s, sizeOverride >= 0 ? static_cast<uint64_t>(sizeOverride) : 24 + body.size());
  return s + body;
}

// Builds a 108-byte object: 24 header bytes plus 76 zero bytes put the maximum bit rate at offset
// 100, followed by 4 more zero bytes. Every other field stays zero.
std::string FileProperties(uint32_t maxBitRate) {
  std::string b(76, '\0');  // the maximum bit rate sits at object offset 100
  AddLE32(b, maxBitRate);
  b += std::string(4, '\0');
  return Object("8CABDCA1-A947-11CF-8EE4-00C00C205365", b);
}

// The body starts with a second GUID and 38 zero bytes, so the 16-bit value 0x161 sits at body
// offset 54, the channel count at 56, the sample rate at 58 and the byte rate at 62. The edge
// cases expect the reader to reject this stream with 6 channels or with a byte rate of 40000.
std::string AudioStream(uint16_t channels, uint32_t rate, uint32_t byteRate) {
  std::string b = Guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B") + std::string(38, '\0');
  Add16(b, 0x161);
  Add16(b, channels);
  AddLE32(b, rate);
  AddLE32(b, byteRate);
  b += std::string(8, '\0');
  return Object("B7DC0791-A9B7-11CF-8EE6-00C00C205365", b);
}

// The two zero bytes end each string, and the lengths written from these strings include them.
std::string U16(const std::string& utf8) { return Utf8ToUtf16(utf8, false) + std::string(2, '\0'); }

std::string ContentDescription(const std::string& title, const std::string& author,
                               const std::string& description) {
  std::string t = U16(title), a = U16(author), d = U16(description);
  std::string b;
  // Five 16-bit lengths come before the strings. The third and fifth are written as 0, so only
  // title, author and description carry text, appended in that order with nothing for the
  // zero-length slots.
  for (size_t n : {t.size(), a.size(), size_t{0}, d.size(), size_t{0}}) Add16(b, static_cast<uint16_t>(n));
  b += t + a + d;
  return Object("75B22633-668E-11CF-A6D9-00AA0062CE6C", b);
}

// One extended descriptor. The edge cases use type 0 with U16 text, and type 3 with a 4-byte
// value, which the reader passes over.
struct TDesc {
  std::string name;
  uint16_t type;
  std::string value;  // raw bytes
};
std::string Extended(const std::vector<TDesc>& ds) {
  std::string b;
  Add16(b, static_cast<uint16_t>(ds.size()));
  // Each descriptor is written as name length, name, type, value length, value. Both lengths are
  // byte counts taken from the built strings, so only a hand-made body can make them disagree with
  // the data.
  for (const auto& d : ds) {
    std::string n = U16(d.name);
    Add16(b, static_cast<uint16_t>(n.size()));
    b += n;
    Add16(b, d.type);
    Add16(b, static_cast<uint16_t>(d.value.size()));
    b += d.value;
  }
  return Object("D2D0A440-E307-11D2-97F0-00A0C95EA850", b);
}

std::string Asf(const std::vector<std::string>& objects, int32_t countOverride = -1) {
  std::string body;
  for (const auto& o : objects) body += o;
  // The header object takes 16 GUID bytes, an 8-byte size, a 4-byte count and two fixed bytes, 30
  // in all, so the written size covers the header and every object.
  std::string s = Guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
  Add64(s, 30 + body.size());
  // A non-negative countOverride announces more objects than the data holds. The edge cases use it
  // to show that the scan still ends at the end of the data.
  AddLE32(s, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(objects.size()));
  s += std::string("\x01\x02", 2);
  return s + body;
}

}  // namespace

// One TWMAfile reads both fixtures. The empty artist after the second read shows that fields from
// the first read do not carry over.
TEST(WMAfile, ReadsEncoderFixtures) {
  TWMAfile w;
  ASSERT_TRUE(w.ReadFromFile(Fixture("wma_tags.wma")));
  ASSERT_TRUE(w.Valid());
  EXPECT_EQ(w.ChannelModeID(), 2u);
  EXPECT_EQ(w.ChannelMode(), "Stereo");
  EXPECT_EQ(w.SampleRate(), 44100);
  EXPECT_EQ(w.BitRate(), 128);
  // The Duration check below works out to 36214 bytes × 8 / 128000, about 2.26 seconds.
  EXPECT_EQ(w.FileSize(), 36214);
  // The length is estimated from the size and the maximum bit rate (128000).
  EXPECT_DOUBLE_EQ(w.Duration(), 36214 * 8 / 128000.0);
  EXPECT_EQ(w.Title(), "Ночной полёт");
  EXPECT_EQ(w.Artist(), "坂本 龍一");
  EXPECT_EQ(w.Album(), "WMA Album");
  EXPECT_EQ(w.Genre(), "Electronic");
  // Only WM/Track, WM/Year and WM/Description count (ffmpeg also writes WM/TrackNumber,
  // "date" and "Description", which are not taken).
  EXPECT_EQ(w.Track(), 4);
  EXPECT_EQ(w.Year(), "2002");
  EXPECT_EQ(w.Comment(), "Описание");

  ASSERT_TRUE(w.ReadFromFile(Fixture("wma_mono.asf")));
  ASSERT_TRUE(w.Valid());
  EXPECT_EQ(w.ChannelMode(), "Mono");
  EXPECT_EQ(w.SampleRate(), 22050);
  EXPECT_EQ(w.BitRate(), 32);
  EXPECT_EQ(w.Title(), "Mono WMA");
  EXPECT_EQ(w.Artist(), "");
}

TEST(WMAfile, EdgeCases) {
  TTempDir dir;
  const std::string path = dir.File("e.wma");
  const std::string fp = FileProperties(128000);
  const std::string stream = AudioStream(2, 44100, 16000);
  const std::string longTitle(300, 'T');
  const std::string dword("\x05\0\0\0", 4);
  // Each case gives the bytes, whether Valid() should hold, and the expected text fields. The
  // extended case shows names matched after trimming and without regard to case, and a track of "
  // 12 " read as 12. In the wrap case the size -0x100 becomes a 64-bit size just under the
  // maximum. The last ASF case announces 5 descriptors, and the first name length of 16 runs past
  // the two bytes left.
  struct TCase {
    const char* what;
    std::string bytes;
    bool valid;
    std::string title, artist, album, comment;
    int track;
  } cases[] = {
      {"content description", Asf({fp, stream, ContentDescription("T", "A", "D")}), true, "T", "A", "", "D", 0},
      {"extended names replace earlier values",
       Asf({fp, stream, ContentDescription("T", "A", "D"),
            Extended({{"WM/Title", 0, U16("T2")}, {" wm/albumtitle ", 0, U16("Al")},
                      {"WM/Track", 0, U16(" 12 ")}, {"WM/Description", 0, U16("D2")}})}),
       true, "T2", "A", "Al", "D2", 12},
      {"WM/TrackNumber is not taken; a number value is skipped",
       Asf({fp, stream, Extended({{"WM/TrackNumber", 0, U16("9")}, {"WM/Track", 3, dword},
                                  {"WM/AlbumTitle", 0, U16("after")}})}),
       true, "", "", "after", "", 0},
      {"title cut to 250 characters", Asf({fp, stream, ContentDescription(longTitle, "", "")}), true,
       std::string(250, 'T'), "", "", "", 0},
      {"six channels fail the test", Asf({fp, AudioStream(6, 44100, 16000), ContentDescription("T", "", "")}),
       false, "", "", "", "", 0},
      {"byte rate too high", Asf({fp, AudioStream(2, 44100, 40000)}), false, "", "", "", "", 0},
      {"no file properties", Asf({stream}), false, "", "", "", "", 0},
      {"object of size 0 ends the scan", Asf({fp, stream, Object("75B22633-668E-11CF-A6D9-00AA0062CE6C", "", 0),
                                              ContentDescription("late", "", "")}),
       true, "", "", "", "", 0},
      {"object size that would wrap the position around",
       Asf({fp, stream, ContentDescription("T", "", ""),
            Object("75B22633-668E-11CF-A6D9-00AA0062CE6C", "", static_cast<int64_t>(-0x100))}, 3000000),
       true, "T", "", "", "", 0},
      {"object count beyond the objects", Asf({fp, stream, ContentDescription("T", "", "")}, 1000000), true,
       "T", "", "", "", 0},
      {"descriptor running past its object",
       Asf({fp, stream, Object("D2D0A440-E307-11D2-97F0-00A0C95EA850", std::string("\x05\0\x10\0", 4) + "xx")}),
       true, "", "", "", "", 0},
      {"not ASF", std::string(100, 'x'), false, "", "", "", "", 0},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TWMAfile w;
    // ReadFromFile is expected to succeed even for bytes that are not ASF; Valid() carries the
    // parse result.
    EXPECT_TRUE(w.ReadFromFile(path)) << c.what;
    EXPECT_EQ(w.Valid(), c.valid) << c.what;
    EXPECT_EQ(w.Title(), c.title) << c.what;
    EXPECT_EQ(w.Artist(), c.artist) << c.what;
    EXPECT_EQ(w.Album(), c.album) << c.what;
    EXPECT_EQ(w.Comment(), c.comment) << c.what;
    EXPECT_EQ(w.Track(), c.track) << c.what;
    // Every valid case was built with a maximum bit rate of 128000 and a byte rate of 16000, both
    // 128000 bit/s, so 128 is expected.
    if (c.valid) {
      EXPECT_EQ(w.BitRate(), 128) << c.what;
    }
  }
  // A 4,000,000-byte file at a maximum of 128000 bit/s lasts 250 s (no 32-bit overflow).
  WriteFileBytes(path, Asf({fp, stream}));
  // truncate extends the file with zeros to 4,000,000 bytes without writing them; 4,000,000 × 8 /
  // 128000 = 250 s.
  ASSERT_EQ(::truncate(path.c_str(), 4000000), 0);
  TWMAfile w;
  ASSERT_TRUE(w.ReadFromFile(path));
  EXPECT_DOUBLE_EQ(w.Duration(), 250.0);
  // At 3,000,000,000 bytes the size alone is past the signed 32-bit limit, and size × 8 =
  // 24,000,000,000 is past the unsigned one. The expected 187,500 s needs 64-bit arithmetic.
  ASSERT_EQ(::truncate(path.c_str(), 3000000000), 0);
  ASSERT_TRUE(w.ReadFromFile(path));
  EXPECT_DOUBLE_EQ(w.Duration(), 3000000000.0 * 8 / 128000);
  // A file that does not exist makes ReadFromFile return false.
  EXPECT_FALSE(w.ReadFromFile(dir.File("missing.wma")));
}
