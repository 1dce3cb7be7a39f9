/*
 * These tests cover the Ogg page CRC and TOggVorbis: reading stream properties and Vorbis comments
 * from encoder fixtures and generated streams, rejecting input that is not Vorbis, and rewriting
 * the comment header. Generated files come from VorbisStream, VorbisCommentPacket, VorbisIdent and
 * OggPaginate. WalkPages parses the bytes written back so each save can be checked for page
 * checksums, consecutive sequence numbers, a single serial and the first and last page flags.
 * Decoding with oggdec before and after a save shows the audio is unchanged. Each saved file is
 * read again by a fresh TOggVorbis so the checks see only what is on disk.
 */
#include <gtest/gtest.h>

#include "common/log.h"
#include "oggtestutil.h"
#include "tags/oggpage.h"
#include "tags/oggvorbis.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Resolves a fixture name under the tags2 data folder through DataPath.
std::string Fixture(const std::string& name) { return DataPath("tags2/" + name); }

// Copies a fixture into a temporary folder for writing.
std::string Scratch(const TTempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  // Tests that save work on a copy so the shared fixture stays unchanged for other tests.
  CopyFileTo(Fixture(name), path);
  return path;
}

// The pages of the stream are sound: checksums, consecutive numbers, one serial.
void ExpectSoundPages(const std::string& bytes, size_t start) {
  // The start value is non-zero, so the check below passes only if WalkPages stores 0 for bytes
  // left after the last page.
  size_t trailing = 99;
  auto pages = WalkPages(bytes, start, &trailing);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(trailing, 0u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(pages[i].crcOk) << "page " << i;
    // Sequence numbers must run on from the first page without gaps, so any save that adds or
    // drops pages has to renumber every later page.
    EXPECT_EQ(pages[i].sequence, pages[0].sequence + i) << "page " << i;
    EXPECT_EQ(pages[i].serial, pages[0].serial);
  }
  // The walk must begin at the beginning-of-stream page and end at the end-of-stream page, so
  // nothing is lost from either end.
  EXPECT_TRUE(pages.front().flags & OggFirstPage);
  EXPECT_TRUE(pages.back().flags & OggLastPage);
}

}  // namespace

TEST(OggCrc, MatchesTheReferenceCheckValue) {
  // CRC-32 with polynomial 0x04C11DB7, init 0, no reflection: the complement of the
  // CKSUM check value 0x765E7680 (which adds a final inversion).
  EXPECT_EQ(OggCRC("123456789", 9), 0x89A1897Fu);
  // The sliced computation agrees with itself over odd lengths and split buffers.
  std::string data;
  for (int i = 0; i < 1001; ++i) data.push_back(static_cast<char>(i * 31 + 7));
  // The split is 497 + 501 = 998 bytes from offset 3, with the CRC of the first part passed in as
  // the starting value for the second. Offset 3 and the odd lengths keep both parts off word
  // boundaries.
  EXPECT_EQ(OggCRC(data.data() + 3, 998), OggCRC(data.data() + 500, 501, OggCRC(data.data() + 3, 497)));
}

TEST(OggVorbis, ReadsEncoderFixtures) {
  TOggVorbis ogg;
  ASSERT_TRUE(ogg.ReadFromFile(Fixture("ogg_stereo.ogg")));
  EXPECT_TRUE(ogg.Valid());
  EXPECT_EQ(ogg.ChannelModeID(), 2);
  EXPECT_EQ(ogg.ChannelMode(), "Stereo");
  EXPECT_EQ(ogg.SampleRate(), 44100);
  // 88200 samples at 44100 Hz give the 2.0 s below.
  EXPECT_EQ(ogg.Samples(), 88200);
  EXPECT_DOUBLE_EQ(ogg.Duration(), 2.0);
  EXPECT_EQ(ogg.BitRate(), 44);  // 11033 bytes over 2 s
  EXPECT_EQ(ogg.ID3v2Size(), 0);
  EXPECT_EQ(ogg.FileSize(), 11033);
  EXPECT_EQ(ogg.Title(), "Ночной полёт");
  EXPECT_EQ(ogg.Artist(), "坂本 龍一");
  EXPECT_EQ(ogg.Album(), "Album Ä");
  EXPECT_EQ(ogg.Track(), 3);  // "3/12"
  EXPECT_EQ(ogg.Date(), "2004");
  EXPECT_EQ(ogg.Genre(), "Ambient");
  EXPECT_EQ(ogg.Comment(), "First comment");
  EXPECT_NE(ogg.Vendor().find("libVorbis"), std::string::npos);
  // Field looks up a name that is not mapped to a property. The lowercase "composer" here finds
  // the fixture's COMPOSER entry.
  EXPECT_EQ(ogg.VorbisComment().Field("composer"), "Composer Ω");
  // Values are not cut: the 300-byte comment is whole.
  EXPECT_EQ(ogg.VorbisComment().Field("LONGFIELD"), std::string(300, 'L'));
  EXPECT_TRUE(ogg.Exists());

  ASSERT_TRUE(ogg.ReadFromFile(Fixture("ogg_mono.ogg")));
  EXPECT_TRUE(ogg.Valid());
  EXPECT_EQ(ogg.ChannelMode(), "Mono");
  EXPECT_EQ(ogg.SampleRate(), 22050);
  EXPECT_EQ(ogg.Samples(), 22050);
  EXPECT_EQ(ogg.Artist(), "Solo Performer");  // PERFORMER stands in for ARTIST
  EXPECT_EQ(ogg.Comment(), "Described");      // DESCRIPTION stands in for COMMENT

  ASSERT_TRUE(ogg.ReadFromFile(Fixture("ogg_6ch.ogg")));
  EXPECT_EQ(ogg.ChannelModeID(), 6);
  // Six channels have no mode name, and the reader marks the stream invalid while still reporting
  // its rate.
  EXPECT_EQ(ogg.ChannelMode(), "Unknown");
  EXPECT_EQ(ogg.SampleRate(), 48000);
  EXPECT_FALSE(ogg.Valid());

  // The comment packet of this file runs over several pages (a 100 KB picture comment).
  ASSERT_TRUE(ogg.ReadFromFile(Fixture("ogg_cover.ogg")));
  EXPECT_TRUE(ogg.Valid());
  EXPECT_EQ(ogg.Title(), "Covered");
  EXPECT_EQ(ogg.Artist(), "Pictured");
  // Values returns every value of the name. at(0) throws if there is none, so the fixture must
  // carry at least one picture.
  EXPECT_GT(ogg.VorbisComment().Values("METADATA_BLOCK_PICTURE").at(0).size(), 100000u);

  ASSERT_TRUE(ogg.ReadFromFile(Fixture("ogg_id3.ogg")));
  // The 126-byte ID3v2 tag sits before the first page, and the Vorbis stream is found after it.
  EXPECT_EQ(ogg.ID3v2Size(), 126);
  EXPECT_TRUE(ogg.ID3v2());
  EXPECT_EQ(ogg.Title(), "Mono");
  EXPECT_DOUBLE_EQ(ogg.Duration(), 1.0);
}

TEST(OggVorbis, RejectsWhatIsNotVorbis) {
  TTempDir dir;
  struct TCase {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no capture pattern", std::string(500, 'x')},
      {"flac", ReadFileBytes(Fixture("flac_tags.flac"))},
      {"page cut short", VorbisStream(VorbisCommentPacket("v", {}), 100).substr(0, 40)},
      {"not vorbis", [] {
         std::string s = VorbisStream(VorbisCommentPacket("v", {}), 100);
         s[28] = 'X';  // "\x01vorbis" -> "\x01Xorbis"
         return s;
       }()},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File("case.ogg");
    WriteFileBytes(path, c.bytes);
    TOggVorbis ogg;
    // The save must refuse, and the check after it shows the file's bytes stay exactly as written.
    EXPECT_FALSE(ogg.ReadFromFile(path)) << c.what;
    EXPECT_FALSE(ogg.Valid()) << c.what;
    EXPECT_FALSE(ogg.SaveTag(path)) << c.what;
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.what;
  }
  TOggVorbis ogg;
  // A path that does not exist fails to read rather than throwing.
  EXPECT_FALSE(ogg.ReadFromFile(dir.File("missing.ogg")));
}

TEST(OggVorbis, CommentEdgeCases) {
  TTempDir dir;
  struct TCase {
    const char* what;
    std::vector<std::string> items;
    std::string title, artist, comment;
    uint16_t track;
  } cases[] = {
      {"track with total", {"TRACKNUMBER=3/12"}, "", "", "", 3},
      {"track above 255 is kept whole", {"TRACKNUMBER=300"}, "", "", "", 300},
      {"track not a number", {"TRACKNUMBER=three"}, "", "", "", 0},
      {"track padded", {"TRACKNUMBER= 7 "}, "", "", "", 7},
      {"names in any case", {"title=lower", "Artist=Mixed"}, "lower", "Mixed", "", 0},
      {"later value wins", {"TITLE=one", "TITLE=two"}, "two", "", "", 0},
      {"values stripped", {"TITLE=  spaced \t"}, "spaced", "", "", 0},
      {"value with =", {"TITLE=a=b"}, "a=b", "", "", 0},
      {"comment without =", {"just text", "TITLE=x"}, "x", "", "", 0},
      {"ARTIST wins over PERFORMER", {"PERFORMER=p", "ARTIST=a"}, "", "a", "", 0},
      {"empty ARTIST falls back", {"ARTIST=", "PERFORMER=p"}, "", "p", "", 0},
      {"DESCRIPTION as comment", {"DESCRIPTION=d"}, "", "", "d", 0},
      {"bad UTF-8 is replaced", {"TITLE=a\xFF" "b"}, "a\xEF\xBF\xBD" "b", "", "", 0},
      {"value of 100000 bytes", {"TITLE=" + std::string(100000, 'v')}, std::string(100000, 'v'), "", "", 0},
  };
  // Each case writes a new stream with granule 44100 that holds only the listed comments, so
  // vendor and fields come from the items alone.
  for (const auto& c : cases) {
    const std::string path = dir.File("c.ogg");
    WriteFileBytes(path, VorbisStream(VorbisCommentPacket("vendor", c.items), 44100));
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(path)) << c.what;
    EXPECT_EQ(ogg.Title(), c.title) << c.what;
    EXPECT_EQ(ogg.Artist(), c.artist) << c.what;
    EXPECT_EQ(ogg.Comment(), c.comment) << c.what;
    EXPECT_EQ(ogg.Track(), c.track) << c.what;
    EXPECT_EQ(ogg.Vendor(), "vendor") << c.what;
  }
}

TEST(OggVorbis, DamagedAndOddStreams) {
  TTempDir dir;
  const std::string path = dir.File("d.ogg");
  TOggVorbis ogg;

  // A comment count beyond the comments present keeps those that are there.
  std::string packet = VorbisCommentPacket("v", {"TITLE=kept", "ARTIST=too"});
  // The packet is "\x03vorbis" (7), vendor length (4) and vendor "v" (1), so index 12 is the low
  // byte of the comment count; 0x50 claims 80 comments where only 2 exist.
  packet[7 + 4 + 1] = '\x50';  // count 2 -> 0x50
  WriteFileBytes(path, VorbisStream(packet, 44100));
  ASSERT_TRUE(ogg.ReadFromFile(path));
  EXPECT_EQ(ogg.Title(), "kept");
  EXPECT_EQ(ogg.Artist(), "too");

  // A comment length beyond the packet ends the scan.
  packet = VorbisCommentPacket("v", {"TITLE=first", "ARTIST=x"});
  // Index 31 is the low byte of the second comment's length: 12 bytes before the count, 4 for the
  // count, then 4 + 11 for "TITLE=first". 0x7F claims far more bytes than the packet has left.
  packet[7 + 4 + 1 + 4 + 4 + 11] = '\x7F';  // second length -> huge
  WriteFileBytes(path, VorbisStream(packet, 44100));
  ASSERT_TRUE(ogg.ReadFromFile(path));
  EXPECT_EQ(ogg.Title(), "first");
  EXPECT_EQ(ogg.Artist(), "");

  // The granule keeps all 64 bits.
  WriteFileBytes(path, VorbisStream(VorbisCommentPacket("v", {}), 0x123456789ull));
  ASSERT_TRUE(ogg.ReadFromFile(path));
  // 0x123456789 = 4886718345 is above 2^32, so a 32-bit granule would read as a much smaller
  // count.
  EXPECT_EQ(ogg.Samples(), 0x123456789ll);
  EXPECT_DOUBLE_EQ(ogg.Duration(), 0x123456789ll / 44100.0);

  // A long block of other data after the last page: no granule is found, and the length
  // is estimated from the nominal bit rate.
  std::string bytes = VorbisStream(VorbisCommentPacket("v", {}), 44100);
  bytes += std::string(200000, '\0');
  WriteFileBytes(path, bytes);
  ASSERT_TRUE(ogg.ReadFromFile(path));
  EXPECT_EQ(ogg.Samples(), 0);
  EXPECT_EQ(ogg.BitRateNominal(), 128);
  // The nominal rate of 128 kbit/s gives the length: bytes / 128 / 2 / 125 × 2 reduces to bytes /
  // 16000, the same as bytes × 8 / 128000.
  EXPECT_DOUBLE_EQ(ogg.Duration(), bytes.size() / 128.0 / 2 / 125 * 2);
  EXPECT_EQ(ogg.BitRate(), 128);

  // Only the identification page.
  WriteFileBytes(path, VorbisStream(VorbisCommentPacket("v", {}), 0).substr(0, 58));
  ASSERT_TRUE(ogg.ReadFromFile(path));
  EXPECT_EQ(ogg.Title(), "");
  EXPECT_EQ(ogg.Samples(), 0);
}

TEST(OggVorbis, SaveKeepsOtherCommentsAndStillDecodes) {
  TTempDir dir;
  for (const char* name : {"ogg_stereo.ogg", "ogg_mono.ogg", "ogg_id3.ogg", "ogg_cover.ogg"}) {
    SCOPED_TRACE(name);
    const std::string path = Scratch(dir, name);
    const std::string before = ReadFileBytes(path);
    // The PCM from oggdec before the edit is the reference that the audio must still match after
    // the save.
    const std::string pcm = DecodeWithOggdec(path);
    ASSERT_FALSE(pcm.empty());
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(path));
    const auto oldItems = ogg.VorbisComment().Items();
    const int64_t id3 = ogg.ID3v2Size();

    ogg.SetTitle("Neuer Titel – 新しい");
    ASSERT_TRUE(ogg.SaveTag(path));

    const std::string after = ReadFileBytes(path);
    // Bytes before the stream, such as an ID3v2 tag, must come back byte for byte, and the page
    // checks start at the stream's offset.
    EXPECT_EQ(after.substr(0, static_cast<size_t>(id3)), before.substr(0, static_cast<size_t>(id3)));
    ExpectSoundPages(after, static_cast<size_t>(id3));
    EXPECT_EQ(DecodeWithOggdec(path), pcm);

    TOggVorbis again;
    ASSERT_TRUE(again.ReadFromFile(path));
    EXPECT_EQ(again.Title(), "Neuer Titel – 新しい");
    EXPECT_EQ(again.Samples(), ogg.Samples());
    // Every other comment is where it was; the title replaced the old one in place, and
    // PERFORMER and DESCRIPTION, shown as artist and comment, are written under those names.
    std::vector<std::string> expected;
    for (const auto& item : oldItems) {
      const std::string n = TVorbisComment::NameOf(item);
      const std::string v(TVorbisComment::ValueOf(item));
      // The expected list applies the save rules to the old items: the title is replaced where it
      // stood, and PERFORMER and DESCRIPTION take the names ARTIST and COMMENT.
      if (n == "TITLE") expected.push_back("TITLE=Neuer Titel – 新しい");
      else if (n == "PERFORMER") expected.push_back("ARTIST=" + v);
      else if (n == "DESCRIPTION") expected.push_back("COMMENT=" + v);
      else expected.push_back(item);
    }
    EXPECT_EQ(again.VorbisComment().Items(), expected);
  }
}

TEST(OggVorbis, SaveGrowsPastOnePageAndShrinksBack) {
  TTempDir dir;
  const std::string path = Scratch(dir, "ogg_stereo.ogg");
  const std::string pcm = DecodeWithOggdec(path);
  // The page count before the save is the base for the growth and shrink checks below.
  const size_t pagesBefore = WalkPages(ReadFileBytes(path), 0).size();

  TOggVorbis ogg;
  ASSERT_TRUE(ogg.ReadFromFile(path));
  const std::string big(300000, 'c');  // five pages' worth
  ogg.SetComment(big);
  ogg.SetArtist("");
  ASSERT_TRUE(ogg.SaveTag(path));
  std::string bytes = ReadFileBytes(path);
  ExpectSoundPages(bytes, 0);
  auto pages = WalkPages(bytes, 0);
  // A full page carries 255 lacing values of 255 bytes, 65025 bytes in all, so 300000 bytes of
  // comment need four pages more than before.
  EXPECT_EQ(pages.size(), pagesBefore + 4);
  // Pages on which no packet ends carry granule -1.
  EXPECT_EQ(pages[1].granule, OggNoGranule);
  // 255 is the largest lacing table a page can hold, which shows the first comment page is full.
  EXPECT_EQ(pages[1].segments, 255);
  // The comment packet goes on from page 1, so page 2 must carry the continued-packet flag.
  EXPECT_TRUE(pages[2].flags & OggContinued);
  EXPECT_EQ(DecodeWithOggdec(path), pcm);
  TOggVorbis again;
  ASSERT_TRUE(again.ReadFromFile(path));
  EXPECT_EQ(again.Comment(), big);
  EXPECT_EQ(again.Artist(), "");
  EXPECT_EQ(again.Title(), "Ночной полёт");
  EXPECT_EQ(again.VorbisComment().Field("REPLAYGAIN_TRACK_GAIN"), "-3.20 dB");
  EXPECT_EQ(again.Samples(), 88200);

  // Clearing brings the page count back down; later pages are renumbered again.
  ASSERT_TRUE(again.ClearTag(path));
  bytes = ReadFileBytes(path);
  ExpectSoundPages(bytes, 0);
  // Once the big comment is cleared, the headers fit again in the original page count, and the
  // audio pages move back to their old sequence numbers.
  EXPECT_EQ(WalkPages(bytes, 0).size(), pagesBefore);
  EXPECT_EQ(DecodeWithOggdec(path), pcm);
  TOggVorbis cleared;
  ASSERT_TRUE(cleared.ReadFromFile(path));
  EXPECT_EQ(cleared.Title(), "");
  EXPECT_EQ(cleared.Artist(), "");
  EXPECT_EQ(cleared.Track(), 0);
  EXPECT_EQ(cleared.Comment(), "");
  // Comments of other names survive a cleared tag, in their order.
  std::vector<std::string> expected = {"REPLAYGAIN_TRACK_GAIN=-3.20 dB",
                                       "MUSICBRAINZ_TRACKID=0f7bc2f4-aaaa-bbbb-cccc-1234567890ab",
                                       "LONGFIELD=" + std::string(300, 'L'), "COMPOSER=Composer Ω"};
  EXPECT_EQ(cleared.VorbisComment().Items(), expected);
}

TEST(OggVorbis, SaveEditsOnlyWhatChanged) {
  TTempDir dir;
  const std::string path = dir.File("e.ogg");
  struct TCase {
    const char* what;
    std::vector<std::string> items;
    std::function<void(TOggVorbis&)> edit;
    bool clear;
    // The expected items also fix the order of the entries in the rewritten comment header.
    std::vector<std::string> expected;
  } cases[] = {
      {"unchanged fields keep every value",
       {"ARTIST=A", "ARTIST=B", "TRACKNUMBER=3/12", "X=1"},
       [](TOggVorbis& o) { o.SetTitle("T"); }, false,
       {"ARTIST=A", "ARTIST=B", "TRACKNUMBER=3/12", "X=1", "TITLE=T"}},
      {"changed field replaces the first and drops the rest",
       {"X=1", "artist=A", "Y=2", "ARTIST=B"},
       [](TOggVorbis& o) { o.SetArtist("C"); }, false,
       {"X=1", "ARTIST=C", "Y=2"}},
      {"new fields come in name order",
       {"X=1"},
       [](TOggVorbis& o) { o.SetComment("c"); o.SetTitle("t"); o.SetTrack(4); }, false,
       {"X=1", "TITLE=t", "TRACKNUMBER=4", "COMMENT=c"}},
      {"emptied field is removed", {"TITLE=t", "GENRE=g"},
       [](TOggVorbis& o) { o.SetGenre("  "); }, false, {"TITLE=t"}},
      {"PERFORMER and DESCRIPTION become ARTIST and COMMENT",
       {"PERFORMER=P", "DESCRIPTION=D", "Z=z"},
       [](TOggVorbis&) {}, false, {"ARTIST=P", "COMMENT=D", "Z=z"}},
      {"PERFORMER beside ARTIST is kept",
       {"ARTIST=A", "PERFORMER=P"},
       [](TOggVorbis& o) { o.SetArtist("B"); }, false, {"ARTIST=B", "PERFORMER=P"}},
      {"clearing drops PERFORMER and DESCRIPTION too",
       {"ARTIST=A", "PERFORMER=P", "DESCRIPTION=D", "R=r"},
       [](TOggVorbis&) {}, true, {"R=r"}},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, VorbisStream(VorbisCommentPacket("v", c.items), 44100));
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(path)) << c.what;
    c.edit(ogg);
    // A case with clear set uses ClearTag instead of SaveTag, and its edit lambda does nothing.
    ASSERT_TRUE(c.clear ? ogg.ClearTag(path) : ogg.SaveTag(path)) << c.what;
    TOggVorbis again;
    ASSERT_TRUE(again.ReadFromFile(path)) << c.what;
    EXPECT_EQ(again.VorbisComment().Items(), c.expected) << c.what;
    EXPECT_EQ(again.Vendor(), "v");
    ExpectSoundPages(ReadFileBytes(path), 0);
  }
}

TEST(OggVorbis, RefusedSavesLeaveTheFileAndSayWhy) {
  TTempDir dir;
  const std::string path = dir.File("r.ogg");
  const uint32_t serial = 0x1234;
  // Concatenates ready-made pages, so each case can put headers on pages in ways a normal encoder
  // would not.
  auto build = [&](const std::vector<std::string>& pages) {
    std::string s;
    for (const auto& p : pages) s += p;
    return s;
  };
  const std::string ident = VorbisIdent(2, 44100, 128000);
  const std::string comment = VorbisCommentPacket("v", {"TITLE=t"});
  struct TCase {
    const char* what;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"audio on the setup page",
       build({OggPaginate({ident}, serial, 0, 0, OggFirstPage)[0],
              OggPaginate({comment, VorbisSetup(), std::string(100, 'a')}, serial, 1, 0)[0]}),
       "audio data shares a page"},
      {"setup header missing",
       build({OggPaginate({ident}, serial, 0, 0, OggFirstPage)[0],
              OggPaginate({comment}, serial, 1, 0)[0]}),
       "damaged or cut short"},
      {"identification page holds more",
       build({OggPaginate({ident, comment, VorbisSetup()}, serial, 0, 0, OggFirstPage)[0]}),
       "first page holds more"},
      {"another stream among the headers",
       build({OggPaginate({ident}, serial, 0, 0, OggFirstPage)[0],
              OggPaginate({ident}, serial + 1, 0, 0, OggFirstPage)[0],
              OggPaginate({comment, VorbisSetup()}, serial, 1, 0)[0]}),
       "another stream"},
      {"damaged comment header",
       build({OggPaginate({ident}, serial, 0, 0, OggFirstPage)[0],
              OggPaginate({std::string("\x03vorbis\xFF\xFF\xFF\x7F", 11), VorbisSetup()}, serial, 1, 0)[0]}),
       "comment header is damaged"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(path)) << c.what;
    ogg.SetTitle("new");
    // The log is emptied just before the save, so the first entry is the save's own refusal.
    ClearLog();
    EXPECT_FALSE(ogg.SaveTag(path)) << c.what;
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.what;
    ASSERT_FALSE(LogEntries().empty()) << c.what;
    EXPECT_EQ(LogEntries().front().level, LogError);
    // Each refusal must be logged at error level, with a message that contains the case's reason.
    EXPECT_NE(LogEntries().front().message.find(c.why), std::string::npos)
        << c.what << ": " << LogEntries().front().message;
  }
}

TEST(OggVorbis, LaterStreamsAndDamagedPagesAreNotRenumberedWrongly) {
  TTempDir dir;
  const std::string path = dir.File("chain.ogg");
  // Two chained streams with the same serial: only the first one is renumbered.
  std::string first = VorbisStream(VorbisCommentPacket("v", {}), 44100, 3);
  // The second stream uses the same serial, so it can only be told apart by the page that begins
  // it.
  std::string second = VorbisStream(VorbisCommentPacket("w", {}), 44100);
  // A damaged audio page (its checksum no longer matches) is renumbered but stays damaged.
  const auto firstPages = WalkPages(first, 0);
  const size_t damagedIndex = firstPages.size() - 2;
  // A byte 40 bytes into the next-to-last audio page is flipped, which breaks that page's checksum
  // but leaves its structure readable.
  first[firstPages[damagedIndex].pos + 40] ^= 0x55;
  // Trailing bytes that are not a page are kept as they are.
  WriteFileBytes(path, first + second + "TAG-trailer");
  TOggVorbis ogg;
  ASSERT_TRUE(ogg.ReadFromFile(path));
  ogg.SetComment(std::string(70000, 'x'));  // one page more
  ASSERT_TRUE(ogg.SaveTag(path));
  const std::string bytes = ReadFileBytes(path);
  auto pages = WalkPages(bytes, 0);
  // The 70000-byte comment is more than one full page of 65025 bytes, so the first stream gains
  // exactly one page.
  const size_t firstCount = WalkPages(first, 0).size() + 1;
  ASSERT_EQ(pages.size(), firstCount + WalkPages(second, 0).size());
  for (size_t i = 0; i < pages.size(); ++i) {
    // After the inserted page, the damaged page sits one index later and must still fail its
    // checksum, so it cannot have been given a new checksum.
    EXPECT_EQ(pages[i].crcOk, i != damagedIndex + 1) << i;
    // The first stream is numbered from 0 up to firstCount − 1, and the second stream keeps its
    // own numbering from 0.
    EXPECT_EQ(pages[i].sequence, i < firstCount ? i : i - firstCount) << i;
  }
  // The tail, meaning the second stream plus the 11-byte "TAG-trailer", must come back byte for
  // byte.
  EXPECT_EQ(bytes.substr(bytes.size() - second.size() - 11), second + "TAG-trailer");
}
