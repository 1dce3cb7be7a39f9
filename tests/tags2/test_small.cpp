// WAV, CD audio track and TwinVQ readers.
#include <gtest/gtest.h>

#include "common/paths.h"
#include "oggtestutil.h"
#include "tags/cdatrack.h"
#include "tags/twinvq.h"
#include "tags/wavfile.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Resolves a fixture name under the tags2 data folder through DataPath.
std::string Fixture(const std::string& name) { return DataPath("tags2/" + name); }

void Add16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}

// Builds a 44-byte PCM WAV header: RIFF size 36 + data, "WAVE", a 16-byte fmt chunk (format 1,
// channels, rate, byte rate, block align, bits), then the "data" size. riff and fmt can be swapped
// to make damaged headers.
std::string WavHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSize,
                      const char* riff = "RIFF", const char* fmt = "fmt ") {
  std::string s(riff, 4);
  AddLE32(s, 36 + dataSize);
  s += "WAVE";
  s += std::string(fmt, 4);
  AddLE32(s, 16);
  Add16(s, 1);
  Add16(s, channels);
  AddLE32(s, rate);
  AddLE32(s, rate * channels * bits / 8);
  Add16(s, static_cast<uint16_t>(channels * bits / 8));
  Add16(s, bits);
  s += "data";
  AddLE32(s, dataSize);
  return s;
}

// Points the program folder at a temporary folder for the lifetime of the object.
class TProgramFolder {
 public:
  explicit TProgramFolder(const std::string& folder) { SetAppPath(folder); }
  // Resetting the path to "" on destruction keeps later tests from seeing the temporary folder.
  ~TProgramFolder() { SetAppPath(""); }
};

}  // namespace

TEST(WAVfile, ReadsEncoderFixtures) {
  TWAVfile w;
  ASSERT_TRUE(w.ReadFromFile(Fixture("wav_st44.wav")));
  EXPECT_TRUE(w.Valid());
  EXPECT_EQ(w.Channels(), 2);
  EXPECT_EQ(w.SampleRate(), 44100u);
  EXPECT_EQ(w.BitsPerSample(), 16);
  // 352844 = 44 header bytes + 352800 data bytes, which is 44100 × 2 channels × 2 bytes × 2 s.
  EXPECT_EQ(w.FileSize(), 352844);
  EXPECT_DOUBLE_EQ(w.Duration(), 2.0);
  ASSERT_TRUE(w.ReadFromFile(Fixture("wav_mono8.wav")));
  EXPECT_EQ(w.Channels(), 1);
  EXPECT_EQ(w.SampleRate(), 22050u);
  EXPECT_EQ(w.BitsPerSample(), 8);
  EXPECT_DOUBLE_EQ(w.Duration(), 1.0);
}

TEST(WAVfile, EdgeCases) {
  TTempDir dir;
  const std::string path = dir.File("e.wav");
  struct TCase {
    const char* what;
    std::string bytes;
    bool result, valid;
    uint32_t rate;
    double duration;
  } cases[] = {
      {"header only", WavHeader(2, 44100, 16, 0), true, true, 44100, 0.0},
      {"96 kHz keeps its rate", WavHeader(2, 96000, 24, 96000 * 6), true, true, 96000, 1.0},
      {"six channels", WavHeader(6, 48000, 16, 1000), true, false, 0, 0.0},
      {"not RIFF", WavHeader(2, 44100, 16, 0, "RIFX"), true, false, 0, 0.0},
      {"no fmt at 12", WavHeader(2, 44100, 16, 0, "RIFF", "LIST"), true, false, 0, 0.0},
      {"43 bytes", WavHeader(2, 44100, 16, 0).substr(0, 43), false, false, 0, 0.0},
      {"zero sample rate", WavHeader(1, 0, 16, 1000), true, true, 0, 0.0},
      // A 3 GB data size: no 32-bit overflow in the length.
      {"large data size", WavHeader(2, 44100, 16, 3000000000u), true, true, 44100, 3000000000.0 / 176400},
  };
  // SampleRate is expected to be 0 for every invalid case, so the reader does not report values
  // from a rejected header.
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TWAVfile w;
    EXPECT_EQ(w.ReadFromFile(path), c.result) << c.what;
    EXPECT_EQ(w.Valid(), c.valid) << c.what;
    EXPECT_EQ(w.SampleRate(), c.rate) << c.what;
    // "zero sample rate" expects length 0, so the reader must not divide by the rate; "large"
    // expects 3000000000 / 176400 ≈ 17006.8 s.
    EXPECT_NEAR(w.Duration(), c.duration, 1e-6) << c.what;
  }
}

TEST(CDAtrack, ReadsTrackAndDiscTexts) {
  TTempDir dir;
  TProgramFolder home(dir.Path());
  // The reader looks for cdplayer.ini in the program folder, so the copy must sit in the folder
  // TProgramFolder set.
  CopyFileTo(Fixture("cdplayer.ini"), dir.File("cdplayer.ini"));

  TCDAtrack t;
  ASSERT_TRUE(t.ReadFromFile(Fixture("cda_track03.cda")));
  EXPECT_TRUE(t.Valid());
  EXPECT_EQ(t.VolumeSerial(), 0x1A2B3C4Du);
  EXPECT_EQ(t.Track(), 3);
  // CD audio runs at 75 frames per second: 13500 / 75 = 180 s.
  EXPECT_DOUBLE_EQ(t.Duration(), 180.0);  // 13500 frames
  EXPECT_EQ(t.Title(), "Звезда по имени Солнце");  // key "2" for track 3
  EXPECT_EQ(t.Artist(), "Kino");                    // the first value of a key counts
  EXPECT_EQ(t.Album(), "Группа крови");              // quotes dropped
  EXPECT_EQ(t.Year(), "1988");
  EXPECT_EQ(t.Genre(), "Rock");

  // A disc without a section: a valid track with its length and no texts.
  ASSERT_TRUE(t.ReadFromFile(Fixture("cda_unknown.cda")));
  EXPECT_TRUE(t.Valid());
  EXPECT_DOUBLE_EQ(t.Duration(), 100.0);
  EXPECT_EQ(t.Artist(), "");  // section "0A", not "00"
  EXPECT_EQ(t.Title(), "");

  // No cdplayer.ini at all.
  std::remove(dir.File("cdplayer.ini").c_str());
  ASSERT_TRUE(t.ReadFromFile(Fixture("cda_track03.cda")));
  EXPECT_TRUE(t.Valid());
  EXPECT_EQ(t.Title(), "");
  EXPECT_DOUBLE_EQ(t.Duration(), 180.0);

  // Legacy 8-bit text in the ini file.
  WriteFileBytes(dir.File("cdplayer.ini"), "[1A2B3C4D]\nartist=Bj\xF6rk\n2 = Track ");
  ASSERT_TRUE(t.ReadFromFile(Fixture("cda_track03.cda")));
  EXPECT_EQ(t.Artist(), "Björk");
  EXPECT_EQ(t.Title(), "Track");

  // Not a track file, and too short a file.
  WriteFileBytes(dir.File("x.cda"), std::string(44, 'x'));
  // 44 bytes read without error but are not a track file, whereas 4 bytes are too short to read at
  // all.
  ASSERT_TRUE(t.ReadFromFile(dir.File("x.cda")));
  EXPECT_FALSE(t.Valid());
  WriteFileBytes(dir.File("x.cda"), "RIFF");
  EXPECT_FALSE(t.ReadFromFile(dir.File("x.cda")));
  EXPECT_FALSE(t.ReadFromFile(dir.File("missing.cda")));
}

TEST(TwinVQ, ReadsHeaderAndTextChunks) {
  TTwinVQ v;
  ASSERT_TRUE(v.ReadFromFile(Fixture("vqf_stereo.vqf")));
  EXPECT_TRUE(v.Valid());
  EXPECT_EQ(v.ChannelModeID(), 2);
  EXPECT_EQ(v.ChannelMode(), "Stereo");
  EXPECT_EQ(v.BitRate(), 20);
  EXPECT_EQ(v.SampleRate(), 22050u);  // number 22
  EXPECT_EQ(v.FileSize(), 5445);
  // |file size - header size (421) - 20| / 125 / bit rate
  EXPECT_NEAR(v.Duration(), (5445 - 421 - 20) / 125.0 / 20, 1e-9);
  EXPECT_EQ(v.Title(), "VQF Title");
  EXPECT_EQ(v.Author(), "Автор");
  EXPECT_EQ(v.Comment(), std::string(250, 'C'));  // a 300-byte chunk gives its first 250 bytes
  EXPECT_EQ(v.Album(), "Café album");               // and the next chunk is still found
  EXPECT_EQ(v.Copyright(), "(c) 1999");
  EXPECT_EQ(v.OriginalFile(), "original.wav");

  ASSERT_TRUE(v.ReadFromFile(Fixture("vqf_mono8.vqf")));
  EXPECT_EQ(v.ChannelMode(), "Mono");
  EXPECT_EQ(v.SampleRate(), 8000u);  // number 8
  EXPECT_EQ(v.BitRate(), 8);
  EXPECT_EQ(v.Title(), "Mono");
}

TEST(TwinVQ, EdgeCases) {
  TTempDir dir;
  const std::string path = dir.File("e.vqf");
  const std::string good = ReadFileBytes(Fixture("vqf_stereo.vqf"));
  // Overwrites bytes at a fixed offset of the good file, leaving its length unchanged.
  auto patched = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  struct TCase {
    const char* what;
    std::string bytes;
    bool result, valid;
    std::string title;
  } cases[] = {
      {"not TwinVQ", std::string(40, 'x'), true, false, ""},
      {"39 bytes", good.substr(0, 39), false, false, ""},
      {"header only", good.substr(0, 40), true, true, ""},
      {"text chunk cut short keeps earlier texts", good.substr(0, 70), true, true, "VQF Title"},
      {"chunk ID with a control byte stops", patched(40, std::string("\x01NAM", 4)), true, true, ""},
      {"huge chunk size: 250 bytes taken (up to a NUL), then the scan ends",
       patched(44, "\x7F\xFF\xFF\xFF"), true, true, "VQF TitleAUTH"},
      {"bit rate 0 gives no length", patched(28, std::string("\0\0\0\0", 4)), true, true, "VQF Title"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TTwinVQ v;
    EXPECT_EQ(v.ReadFromFile(path), c.result) << c.what;
    EXPECT_EQ(v.Valid(), c.valid) << c.what;
    EXPECT_EQ(v.Title(), c.title) << c.what;
  }
  WriteFileBytes(path, patched(28, std::string("\0\0\0\0", 4)));
  TTwinVQ v;
  ASSERT_TRUE(v.ReadFromFile(path));
  // A bit rate of 0 must give a length of 0 rather than a division by zero.
  EXPECT_EQ(v.Duration(), 0.0);
}

// Runs quillon-cli with the arguments (each quoted) and returns its exit status.
int RunCli(const std::vector<std::string>& args, const std::string& output) {
  // QUILLON_HOME points the program at the fixture folder. The command runs through the shell, and
  // standard output goes to the given file.
  std::string cmd = "QUILLON_HOME=";
  cmd += DataPath("tags2/");
  cmd += " ";
  cmd += QUILLON_PROGRAM_DIR;
  cmd += "/quillon-cli";
  for (const auto& a : args) {
    cmd += " '";
    cmd += a;
    cmd += "'";
  }
  cmd += " > ";
  cmd += output;
  // std::system returns the shell's status, which is 0 only on success, so the test compares
  // against 0.
  return std::system(cmd.c_str());
}

TEST(StreamInfoCommand, PrintsWhatTheReadersFound) {
  TTempDir dir;
  const std::string out = dir.File("out.txt");
  ASSERT_EQ(RunCli({"streaminfo", Fixture("ogg_stereo.ogg"), Fixture("cda_track03.cda"),
                    Fixture("wma_tags.wma")}, out), 0);
  const std::string text = ReadFileBytes(out);
  EXPECT_NE(text.find("Ogg Vorbis, Stereo (2 ch), 44100 hz"), std::string::npos) << text;
  EXPECT_NE(text.find("  Title: Ночной полёт\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Title: Звезда по имени Солнце\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Comment: Описание\n"), std::string::npos) << text;
  // A file that does not exist must give a non-zero status, and output is thrown away.
  EXPECT_NE(RunCli({"streaminfo", dir.File("missing.ogg")}, "/dev/null"), 0);
}
