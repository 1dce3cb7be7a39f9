#include <gtest/gtest.h>

#include <cmath>

#include "tags/mpegaudio.h"
#include "tagtest.h"

using namespace qln;
using namespace qln::test;

namespace {

std::string Fixture(const std::string& name) { return DataPath("tags/" + name); }

// A run of frames with the given 4-byte header and a non-zero body.
std::string Frames(const std::string& header, size_t length, int count, char fill = '\x55') {
  std::string s;
  for (int i = 0; i < count; ++i) s += header + std::string(length - 4, fill);
  return s;
}

// MPEG 1 Layer III, no CRC, 128 kbit/s, 44100 Hz, no padding, joint stereo, original.
const std::string kHeader128 = Bytes({0xFF, 0xFB, 0x90, 0x44});

}  // namespace

// Files from lame and ffmpeg, against what ffprobe reports (reported.txt).
TEST(MPEGaudio, EncoderFixtures) {
  struct Case {
    const char* file;
    const char* version;
    const char* layer;
    int sampleRate;
    double bitRate;  // ffprobe's stream bit rate, kbit/s
    const char* mode;
    double duration;  // ffprobe
    int samplesPerFrame;
    bool vbr;
    int encoderID;
  } cases[] = {
      {"cbr128.mp3", "MPEG 1", "Layer III", 44100, 128, "Joint Stereo", 2.037551, 1152, false, 3},
      {"cbr128_plain.mp3", "MPEG 1", "Layer III", 44100, 128, "Joint Stereo", 2.0375, 1152, false, 3},
      {"vbr.mp3", "MPEG 1", "Layer III", 44100, 36.766, "Joint Stereo", 2.037551, 1152, true, 3},
      {"vbr_mono.mp3", "MPEG 1", "Layer III", 44100, 35.537, "Mono", 2.037551, 1152, true, 3},
      {"mpeg2_l3.mp3", "MPEG 2", "Layer III", 22050, 64, "Stereo", 2.063673, 576, false, 3},
      {"mpeg25_l3.mp3", "MPEG 2.5", "Layer III", 11025, 32, "Stereo", 2.142041, 576, false, 3},
      {"mp2_192.mp2", "MPEG 1", "Layer II", 48000, 192, "Stereo", 2.016, 1152, false, 7},
      {"tag_id3v2.mp3", "MPEG 1", "Layer III", 44100, 128, "Joint Stereo", 2.0375, 1152, false, 3},
      {"tag_mutagen_v24.mp3", "MPEG 1", "Layer III", 44100, 36.766, "Joint Stereo", 2.037551, 1152, true, 3},
      {"tag_eyed3_v24_utf8.mp3", "MPEG 1", "Layer III", 44100, 128, "Joint Stereo", 2.037551, 1152, false, 3},
  };
  for (const auto& c : cases) {
    TMPEGaudio m;
    ASSERT_TRUE(m.ReadFromFile(Fixture(c.file))) << c.file;
    EXPECT_TRUE(m.Valid()) << c.file;
    EXPECT_EQ(m.Version(), c.version) << c.file;
    EXPECT_EQ(m.Layer(), c.layer) << c.file;
    EXPECT_EQ(m.SampleRate(), c.sampleRate) << c.file;
    EXPECT_NEAR(m.BitRate(), c.bitRate, 1.0) << c.file;
    EXPECT_EQ(m.ChannelMode(), c.mode) << c.file;
    EXPECT_NEAR(m.Duration(), c.duration, double(c.samplesPerFrame) / c.sampleRate) << c.file;
    EXPECT_EQ(m.VBR().Found, c.vbr) << c.file;
    EXPECT_EQ(m.EncoderID(), c.encoderID) << c.file;
    EXPECT_EQ(m.FileSize(), ReadFileBytes(Fixture(c.file)).size()) << c.file;
  }
  TMPEGaudio lame;
  ASSERT_TRUE(lame.ReadFromFile(Fixture("vbr.mp3")));
  EXPECT_EQ(lame.VBR().ID, "Xing");
  EXPECT_EQ(lame.VBR().Frames, 78);  // 2 s of 1152-sample frames, as ffprobe counts
  EXPECT_EQ(lame.VBR().VendorID, "LAME3.10");
  EXPECT_EQ(lame.Frames(), 78u);
  TMPEGaudio tagged;
  ASSERT_TRUE(tagged.ReadFromFile(Fixture("tag_id3v2.mp3")));
  EXPECT_TRUE(tagged.ID3v1().Exists());
  EXPECT_EQ(tagged.ID3v2().Title(), "Plain Title");
  EXPECT_EQ(tagged.Encoder().substr(0, 4), "LAME");
  // Musepack is no MPEG audio: nothing found, every tag cleared.
  TMPEGaudio mpc;
  ASSERT_TRUE(mpc.ReadFromFile(Fixture("musepack.mpc")));
  EXPECT_FALSE(mpc.Valid());
  EXPECT_FALSE(mpc.APEtag().Exists());
}

TEST(MPEGaudio, SyntheticStreams) {
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  auto read = [&](const std::string& bytes) {
    WriteFileBytes(path, bytes);
    TMPEGaudio m;
    EXPECT_TRUE(m.ReadFromFile(path));
    return m;
  };

  // CBR 128 kbit/s at 44100 Hz without padding: 417-byte frames.
  {
    const std::string audio = Frames(kHeader128, 417, 40);
    TMPEGaudio m = read(audio);
    EXPECT_TRUE(m.Frame().Found);
    EXPECT_EQ(m.Frame().Size, 417);
    EXPECT_EQ(m.Frame().Position, 0);
    EXPECT_DOUBLE_EQ(m.Duration(), audio.size() * 8 / 128000.0);
    EXPECT_EQ(m.Frames(), 40u);
    EXPECT_EQ(m.BitRate(), 128);
    EXPECT_EQ(m.Emphasis(), "None");
  }
  // A Xing header of 1000 frames: 144 * 1000 * 8 / 44100 seconds, bit rate from its byte count.
  {
    std::string first = kHeader128 + std::string(32, '\0') + "Xing" + BE(15, 4) + BE(1000, 4) +
                        BE(1000 * 200, 4);
    first.resize(417, '\0');
    TMPEGaudio m = read(first + Frames(kHeader128, 417, 5));
    EXPECT_TRUE(m.VBR().Found);
    EXPECT_TRUE(m.Frame().Xing);
    EXPECT_NEAR(m.Duration(), 26.122, 0.001);
    EXPECT_EQ(m.BitRate(), 61);  // 200 bytes a frame * 44100 / 144 / 1000
    EXPECT_EQ(m.Frames(), 1000u);
    EXPECT_EQ(m.EncoderID(), 1);  // Xing without a vendor
  }
  // VBRI sits at offset 36 (MPEG 1 stereo); in a mono file the same place is looked at 21.
  for (bool mono : {false, true}) {
    std::string header = kHeader128;
    if (mono) header[3] = '\xC4';
    std::string first = header + std::string(32, '\0') + "VBRI" + Bytes({0, 1, 0, 0, 0, 50}) +
                        BE(100000, 4) + BE(500, 4);
    first.resize(417, '\0');
    TMPEGaudio m = read(first + Frames(header, 417, 5));
    EXPECT_EQ(m.VBR().Found, !mono);
    if (!mono) {
      EXPECT_EQ(m.VBR().ID, "VBRI");
      EXPECT_EQ(m.VBR().Frames, 500);
      EXPECT_EQ(m.VBR().Bytes, 100000);
      EXPECT_EQ(m.EncoderID(), 2);
      EXPECT_EQ(m.Encoder(), "FhG");
    }
  }
  // Free format (bit-rate index 0) is never a header; a file of zeros has no frame and no tags.
  {
    TMPEGaudio m = read(Frames(Bytes({0xFF, 0xFB, 0x00, 0x44}), 417, 20));
    EXPECT_FALSE(m.Frame().Found);
    std::string zeros(10000, '\0');
    zeros += "TAG" + std::string(125, 'a');
    m = read(zeros);
    EXPECT_FALSE(m.Valid());
    EXPECT_FALSE(m.ID3v1().Exists());
    EXPECT_EQ(m.Duration(), 0);
  }
  // A LAME version near the end of the first 3458 bytes.
  {
    std::string audio = Frames(kHeader128, 417, 20);
    audio.replace(3400, 8, "LAME3.97");
    TMPEGaudio m = read(audio);
    EXPECT_EQ(m.VendorID(), "LAME3.97");
    EXPECT_EQ(m.Encoder(), "LAME 3.97");
  }
  // CBR at 160 kbit/s or less in stereo mode, no other hint: Blade.
  {
    TMPEGaudio m = read(Frames(Bytes({0xFF, 0xFB, 0x90, 0x00}), 417, 20));
    EXPECT_EQ(m.EncoderID(), 4);
    EXPECT_EQ(m.Encoder(), "Blade");
  }
  // No frame at the start: the middle of the file is searched.
  {
    std::string bytes(5000, '\x11');
    bytes += Frames(kHeader128, 417, 20);
    TMPEGaudio m = read(bytes);
    EXPECT_TRUE(m.Frame().Found);
    EXPECT_EQ(m.SampleRate(), 44100);
  }
  // Shorter than one buffer: searched in what there is.
  {
    TMPEGaudio m = read(Frames(kHeader128, 417, 3));
    EXPECT_TRUE(m.Frame().Found);
    EXPECT_FALSE(m.Valid());  // 0.07 s
  }
  // Layer I: 4-byte padding slots; MPEG 2 Layer I coefficient 24.
  {
    // MPEG 1 Layer I, 448 kbit/s, 32000 Hz, padded: 48 * 448000 / 32000 + 4 = 676.
    TMPEGaudio m = read(Frames(Bytes({0xFF, 0xFF, 0xEA, 0x00}), 676, 10));
    EXPECT_EQ(m.Layer(), "Layer I");
    EXPECT_EQ(m.Frame().Size, 676);
    EXPECT_EQ(m.BitRate(), 448);
  }
}
