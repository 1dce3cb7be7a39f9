// Monkey's Audio (and Musepack tags through it) and AAC.
#include <gtest/gtest.h>

#include <cmath>

#include "oggtestutil.h"
#include "tags/aacfile.h"
#include "tags/monkey.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

std::string Fixture(const std::string& name) { return DataPath("tags2/" + name); }

void Add16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}

std::string OldHeader(uint16_t version, uint16_t compression, uint16_t flags, uint32_t frames,
                      uint32_t finalBlocks, uint32_t peak = 0) {
  std::string s = "MAC ";
  Add16(s, version);
  Add16(s, compression);
  Add16(s, flags);
  Add16(s, 2);
  AddLE32(s, 44100);
  AddLE32(s, 0);
  AddLE32(s, 0);
  AddLE32(s, frames);
  AddLE32(s, finalBlocks);
  AddLE32(s, peak);
  return s;
}

std::string NewHeader(uint16_t version, uint32_t descriptor, uint32_t headerLength, uint32_t perFrame,
                      uint32_t frames, uint32_t finalBlocks, uint16_t compression = 2000) {
  std::string s = "MAC ";
  Add16(s, version);
  Add16(s, 0);
  AddLE32(s, descriptor);
  AddLE32(s, headerLength);
  s += std::string(36, '\0');
  s += std::string(descriptor > 52 ? descriptor - 52 : 0, '\x55');
  std::string h;
  Add16(h, compression);
  Add16(h, 0);
  AddLE32(h, perFrame);
  AddLE32(h, finalBlocks);
  AddLE32(h, frames);
  Add16(h, 16);
  Add16(h, 2);
  AddLE32(h, 44100);
  return s + h.substr(0, std::min<size_t>(headerLength, 24)) + std::string(100, '\0');
}

}  // namespace

// The old-header fixture has 10 frames with 1000 blocks in the last one, so every length and ratio
// below is derived from 9 × 294912 + 1000 samples.
TEST(Monkey, ReadsHeadersAndTags) {
  TMonkey m;
  // Version 3.97 (old header): 294912 blocks per frame, peak level present (flag 0x20).
  ASSERT_TRUE(m.ReadFromFile(Fixture("ape_old3970.ape")));
  EXPECT_EQ(m.Version(), 3970);
  EXPECT_EQ(m.Channels(), 2);
  EXPECT_EQ(m.SampleRate(), 44100);
  EXPECT_EQ(m.Bits(), 16);
  // Total samples are (frames − 1) × blocks per frame + blocks in the final frame, as the edge
  // cases confirm: OldHeader(3950, 1000, 0, 2, 10) gives 1 × 294912 + 10.
  EXPECT_EQ(m.TotalSamples(), 9 * 294912 + 1000);
  EXPECT_DOUBLE_EQ(m.Duration(), (9 * 294912 + 1000) / 44100.0);
  EXPECT_EQ(m.CompressionModeStr(), "Normal");
  EXPECT_EQ(m.PeakLevel(), 16000u);
  // The ratio is the peak divided by 65536, halved and scaled to percent: 16000 / 65536 = 0.24414,
  // / 2 = 0.12207, × 100 ≈ 12.21.
  EXPECT_DOUBLE_EQ(m.PeakLevelRatio(), 16000.0 / 65536 / 2 * 100);
  // 44100 Hz × 16 bits × 2 channels / 1000 = 1411.2 kbit/s, reported as 1411.
  EXPECT_EQ(m.BitRate(), 1411);
  // The file's 4036 bytes are compared with the uncompressed size: samples × 4 bytes (2 channels ×
  // 16 bits) plus 44 bytes, then scaled to percent.
  EXPECT_NEAR(m.Ratio(), 4036.0 / ((9 * 294912 + 1000) * 4.0 + 44) * 100, 1e-12);

  // Version 3.99 (descriptor and header): blocks per frame from the header.
  ASSERT_TRUE(m.ReadFromFile(Fixture("ape_new3990.ape")));
  EXPECT_EQ(m.Version(), 3990);
  // From 3.98 on, blocks per frame come from the header field, here 73728, not from the version
  // and compression table that old headers use.
  EXPECT_EQ(m.TotalSamples(), 9 * 73728 + 1000);
  EXPECT_EQ(m.CompressionMode(), 4000);
  EXPECT_EQ(m.CompressionModeStr(), "Extra High");
  EXPECT_EQ(m.PeakLevel(), 0u);

  // An ID3v2 tag in front (the header follows it) and an APE tag at the end.
  ASSERT_TRUE(m.ReadFromFile(Fixture("ape_tagged.ape")));
  EXPECT_EQ(m.Bits(), 24);
  EXPECT_EQ(m.Channels(), 1);
  EXPECT_EQ(m.SampleRate(), 48000);
  EXPECT_EQ(m.TotalSamples(), 2 * 73728 + 500);
  EXPECT_EQ(m.CompressionModeStr(), "Insane");
  EXPECT_TRUE(m.ID3v2().Exists());
  EXPECT_EQ(m.ID3v2().Title(), "ID3 Titel");
  ASSERT_TRUE(m.APEtag().Exists());
  EXPECT_EQ(m.APEtag().Title(), "APE Заголовок");
  EXPECT_EQ(m.APEtag().Artist(), "APE Artist");
  EXPECT_EQ(m.APEtag().Album(), "APE Album");
  EXPECT_EQ(m.APEtag().Track(), 2);
  EXPECT_EQ(m.APEtag().Year(), "2011");
  EXPECT_EQ(m.APEtag().Genre(), "Folk");

  // Musepack: the header is not accepted, the APE tag mpcenc wrote is read.
  EXPECT_FALSE(m.ReadFromFile(Fixture("mpc_apetag.mpc")));
  EXPECT_FALSE(m.Valid());
  ASSERT_TRUE(m.APEtag().Exists());
  EXPECT_EQ(m.APEtag().Title(), "MPC Title");
  EXPECT_EQ(m.APEtag().Artist(), "MPC Artist");
  EXPECT_EQ(m.APEtag().Album(), "MPC Album");
  EXPECT_EQ(m.APEtag().Track(), 4);
  EXPECT_EQ(m.APEtag().Year(), "2010");
  EXPECT_EQ(m.APEtag().Genre(), "Rock");
}

TEST(Monkey, HeaderEdgeCases) {
  TTempDir dir;
  const std::string path = dir.File("e.ape");
  // Invalid cases still check TotalSamples, Bits and the mode string. A parsed but rejected header
  // ("no frames") keeps 16 bits and "Normal", while a header cut short leaves 0 and "".
  struct TCase {
    const char* what;
    std::string bytes;
    bool valid;
    int64_t samples;
    int bits;
    std::string mode;
  } cases[] = {
      {"3.95 and above: 294912", OldHeader(3950, 1000, 0, 2, 10), true, 294912 + 10, 16, "Fast"},
      {"3.90..3.94: 73728", OldHeader(3900, 2000, 0, 2, 10), true, 73728 + 10, 16, "Normal"},
      {"3.80 extra high: 73728", OldHeader(3800, 4000, 0, 2, 10), true, 73728 + 10, 16, "Extra High"},
      {"3.80 high: 9216", OldHeader(3800, 3000, 0, 2, 10), true, 9216 + 10, 16, "High"},
      {"8-bit flag", OldHeader(3970, 2000, 0x01, 1, 10), true, 10, 8, "Normal"},
      {"24-bit flag", OldHeader(3970, 2000, 0x08, 1, 10), true, 10, 24, "Normal"},
      {"odd compression level", OldHeader(3970, 2500, 0, 1, 10), true, 10, 16, "2500"},
      {"compression level above 6000", OldHeader(3970, 7000, 0, 1, 10), true, 10, 16, "7000"},
      {"no frames", OldHeader(3970, 2000, 0, 0, 10), false, 0, 16, "Normal"},
      {"old header cut short", OldHeader(3970, 2000, 0, 2, 10).substr(0, 30), false, 0, 0, ""},
      {"longer descriptor is skipped", NewHeader(3990, 60, 24, 1000, 3, 7), true, 2007, 16, "Normal"},
      {"shorter descriptor is not stepped back into", NewHeader(3990, 20, 24, 1000, 3, 7), true, 2007, 16,
       "Normal"},
      {"header length 0", NewHeader(3990, 52, 0, 1000, 3, 7), false, 0, 0, "Unknown"},
      {"new header cut short", NewHeader(3990, 52, 24, 1000, 3, 7).substr(0, 60), false, 0, 0, ""},
      {"not Monkey's Audio", std::string(100, 'M'), false, 0, 0, ""},
      {"five bytes", "MAC \x01", false, 0, 0, ""},
  };
  // Every case rewrites the same file and uses a fresh TMonkey, so no value carries over from the
  // previous case.
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TMonkey m;
    EXPECT_EQ(m.ReadFromFile(path), c.valid) << c.what;
    EXPECT_EQ(m.Valid(), c.valid) << c.what;
    EXPECT_EQ(m.TotalSamples(), c.samples) << c.what;
    EXPECT_EQ(m.Bits(), c.bits) << c.what;
    EXPECT_EQ(m.CompressionModeStr(), c.mode) << c.what;
  }
}

TEST(AACfile, ReadsAdtsAndAdif) {
  struct TCase {
    const char* file;
    const char* header;
    const char* version;
    const char* profile;
    int channels, rate;
    const char* rateType;
    int frames;
    int64_t tag;
    double toolsDuration;  // what ffprobe estimates
  } cases[] = {
      {"aac_plain.aac", "ADTS", "MPEG-4", "AAC LC", 2, 44100, "VBR", 88, 0, 2.055765},
      {"aac_id3.aac", "ADTS", "MPEG-4", "AAC LC", 1, 22050, "VBR", 23, 88, 1.068043},
      {"aac_cbr.aac", "ADTS", "MPEG-4", "AAC LC", 2, 44100, "CBR", 1, 0, 2.055765},
      {"aac_adif_cbr.aac", "ADIF", "MPEG-4", "AAC LC", 1, 44100, "CBR", 0, 0, 2.0},
      {"aac_adif_vbr.aac", "ADIF", "MPEG-4", "AAC Main", 5, 48000, "VBR", 0, 0, 1.0},
  };
  for (const auto& c : cases) {
    TAACfile a;
    // ASSERT stops the whole test at the first file that fails to open or parse, and the streamed
    // file name says which one.
    ASSERT_TRUE(a.ReadFromFile(Fixture(c.file))) << c.file;
    EXPECT_TRUE(a.Valid()) << c.file;
    EXPECT_EQ(a.HeaderType(), c.header) << c.file;
    EXPECT_EQ(a.MPEGVersion(), c.version) << c.file;
    EXPECT_EQ(a.Profile(), c.profile) << c.file;
    EXPECT_EQ(a.Channels(), c.channels) << c.file;
    EXPECT_EQ(a.SampleRate(), c.rate) << c.file;
    EXPECT_EQ(a.BitRateType(), c.rateType) << c.file;
    EXPECT_EQ(a.TotalFrames(), c.frames) << c.file;
    // A missing tag counts as size 0, so the table can use 0 for untagged files and the byte size
    // (88) for the tagged one.
    EXPECT_EQ(a.ID3v2().Exists() ? a.ID3v2().Size() : 0, c.tag) << c.file;
    // Lengths are estimated from the bit rate; they stay within 5 % of the tools' estimate.
    EXPECT_NEAR(a.Duration(), c.toolsDuration, c.toolsDuration * 0.05) << c.file;
  }
  TAACfile a;
  ASSERT_TRUE(a.ReadFromFile(Fixture("aac_id3.aac")));
  EXPECT_EQ(a.ID3v2().Title(), "AAC title");
  EXPECT_EQ(a.ID3v2().Artist(), "AAC artist");
  ASSERT_TRUE(a.ReadFromFile(Fixture("aac_adif_cbr.aac")));
  EXPECT_EQ(a.BitRate(), 128000);
  // For ADIF CBR the length is bytes × 8 / bit rate: 32000 × 8 / 128000 = 2.0 s.
  EXPECT_DOUBLE_EQ(a.Duration(), 32000 * 8 / 128000.0);
}

TEST(AACfile, AdtsEdgeCases) {
  TTempDir dir;
  const std::string path = dir.File("e.aac");
  const std::string plain = ReadFileBytes(Fixture("aac_plain.aac"));
  // ADTS header (7 bytes, no CRC): MPEG-4, LC, 44100 Hz, 2 channels, the given length.
  auto frame = [](uint32_t length, uint32_t fullness = 0x7FF) {
    // Lengths below 7 still produce a full 7-byte header, but the 13-bit length field holds the
    // value given, so frame(0) is a header that claims length 0.
    std::string f(std::max<uint32_t>(length, 7), '\0');
    f[0] = '\xFF';
    // 0xF1 completes the 12-bit sync word, with ID 0 (MPEG-4), layer 00 and protection_absent set,
    // so no CRC follows the header.
    f[1] = '\xF1';
    // Profile field 1 is LC and sampling index 4 is 44100 Hz. The channel configuration's top bit
    // stays 0.
    f[2] = static_cast<char>((1 << 6) | (4 << 2));
    // Channel configuration 2 sits in the top two bits. The low two bits carry bits 12–11 of the
    // frame length.
    f[3] = static_cast<char>((2 << 6) | ((length >> 11) & 3));
    f[4] = static_cast<char>((length >> 3) & 0xFF);
    // Length bits 2–0 go in the top three bits, and the top five bits of the 11-bit buffer
    // fullness follow them. The default 0x7FF is the VBR marker, and the "cbr stops after one"
    // case uses 0x100 instead.
    f[5] = static_cast<char>(((length & 7) << 5) | (fullness >> 6));
    // The low six fullness bits are followed by a raw-block count of 0, meaning one raw data block
    // per frame.
    f[6] = static_cast<char>((fullness & 0x3F) << 2);
    return f;
  };
  struct TCase {
    const char* what;
    std::string bytes;
    bool valid;
    int frames;
  } cases[] = {
      {"three frames", frame(100) + frame(200) + frame(300), true, 3},
      {"frame length 0 ends the walk", frame(100) + frame(0) + frame(100), true, 1},
      {"first frame length 0", frame(0) + frame(100), false, 0},
      {"junk after the frames is not counted", frame(100) + frame(100) + "TAG" + std::string(125, 'x'), true, 2},
      {"last frame runs past the end", frame(100) + frame(5000), true, 2},
      {"cbr stops after one", frame(100, 0x100) + frame(100), true, 1},
      {"sync byte but no sync word", std::string("\xFF\x00", 2) + std::string(50, '\0'), false, 0},
      {"unknown", std::string(50, 'u'), false, 0},
      {"empty", "", false, 0},
  };
  // Only validity and the frame count are checked. The return value of ReadFromFile is ignored
  // here because the invalid cases differ from the valid ones only in Valid().
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TAACfile a;
    a.ReadFromFile(path);
    EXPECT_EQ(a.Valid(), c.valid) << c.what;
    EXPECT_EQ(a.TotalFrames(), c.frames) << c.what;
  }
  WriteFileBytes(path, frame(100) + frame(300));
  TAACfile a;
  ASSERT_TRUE(a.ReadFromFile(path));
  // The bit rate is sample rate × average frame bits / 1024 samples per frame: 400 bytes × 8 /
  // 1024 / 2 frames = 1.5625, × 44100 = 68906.25, rounded to 68906.
  EXPECT_EQ(a.BitRate(), std::lround(44100 * (400.0 * 8 / 1024 / 2)));
}
