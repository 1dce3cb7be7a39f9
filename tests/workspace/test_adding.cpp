// Filling a workspace: the file reader, folder scans with their orders and
// options, drops, and the four playlist formats.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>

#include "common/log.h"
#include "testutil.h"
#include "workspace/adding.h"
#include "workspace/filereader.h"
#include "workspace/playlist.h"
#include "common/action.h"
#include "common/uihost.h"
#include "workspace/wshelpers.h"
#include "wstestutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Each test gets a fake UI host, whose onMessages hook lets a test act while the code under test
// pumps messages. It also gets a fresh temporary folder, default folder options and one workspace.
class Adding : public ::testing::Test {
 protected:
  // Installs the fake host before the test runs and clears the global action flag, so a flag left
  // set elsewhere cannot affect the ActionRunning checks.
  void SetUp() override {
    SetWorkspaceTexts();
    SetUIHost(&host);
    qln::SetActionRunning(false);
  }
  // Removes the host pointer before `host` is destroyed along with the fixture.
  void TearDown() override { SetUIHost(nullptr); }
  // A file of `size` bytes (sparse: nothing but its size matters to the scan).
  void Touch(const std::string& path, int64_t size = 10) {
    // Callers pass full paths; everything before the last '/' is first created as folders.
    const size_t slash = path.find_last_of('/');
    MakeDirs(path.substr(0, slash));
    WriteFileBytes(path, "");
    // truncate grows the empty file to `size`, so large sizes cost no writing.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
  }
  // Creates each prefix that ends before a '/', then the whole path, ignoring mkdir errors so that
  // folders which already exist pass. "/t/a/b" gives mkdir of "/t", "/t/a" and "/t/a/b". Starting
  // at 1 keeps the empty prefix of a leading '/' out.
  void MakeDirs(const std::string& dir) {
    std::string p;
    for (size_t i = 1; i <= dir.size(); ++i)
      if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
  }
  std::vector<std::string> Names(const TWorkspace& w) {
    std::vector<std::string> v;
    // dir.Path() ends in '/', so cutting it off leaves names such as "sub/a.mp3".
    for (int r = 0; r < w.RowCount(); ++r) v.push_back(w.FullPath(r).substr(dir.Path().size()));
    return v;
  }
  TFakeHost host;
  TTempDir dir;
  TAddFolderOptions options;
  TWorkspace ws_;
};

// "f<i>.mp3" (built by appending: GCC 12 warns falsely on "f" + std::string).
std::string Numbered(int i) {
  std::string s = "f";
  s += std::to_string(i);
  s += ".mp3";
  return s;
}

// Reads lines of the form file TAB field TAB value into file → field → value; the loop ends as
// soon as any of the three reads fails, as it does at end of file.
std::map<std::string, std::map<std::string, std::string>> ExpectedValues() {
  std::map<std::string, std::map<std::string, std::string>> m;
  std::ifstream in(DataPath("workspace/expected.tsv"));
  std::string file, field, value;
  while (std::getline(in, file, '\t') && std::getline(in, field, '\t') && std::getline(in, value))
    m[file][field] = value;
  return m;
}

}  // namespace

TEST_F(Adding, TypesInFixedOrderThenSubfoldersDepthFirst) {
  // One file per type, created in an order unlike the scan's.
  for (const char* t : {"vqf", "mpc", "aac", "flac", "ape", "asf", "wma", "ogg", "cda", "mp3",
                        "mp2", "mp1"})
    Touch(dir.File(std::string("x.") + t));
  Touch(dir.File("upper.MP3"));  // the type test ignores letter case
  Touch(dir.File("readme"));
  Touch(dir.File("z.txt"));
  Touch(dir.File("sub/a.mp3"));
  Touch(dir.File("sub/deeper/b.ogg"));
  Touch(dir.File(".dot/c.mp3"));
  AddFolder(ws_, dir.Path(), options, false);
  std::vector<std::string> names = Names(ws_);
  // The two MP3 files of the folder come in file-system order: accept either.
  ASSERT_EQ(names.size(), 15u);
  // The two MP3 files of the top folder land at indices 2 and 3; the swap puts them in the one
  // order the expected list uses.
  if (names[2] == "upper.MP3") std::swap(names[2], names[3]);
  EXPECT_EQ(names, (std::vector<std::string>{"x.mp1", "x.mp2", "x.mp3", "upper.MP3", "x.cda",
                                              "x.ogg", "x.wma", "x.asf", "x.ape", "x.flac",
                                              "x.aac", "x.mpc", "x.vqf", "sub/a.mp3",
                                              "sub/deeper/b.ogg"}));
  // After a finished add the action flag is clear and the abort command is hidden again.
  EXPECT_FALSE(qln::ActionRunning());
  EXPECT_FALSE(ws_.AbortCommandVisible());
}

// The sizes straddle 512 KB = 524288 bytes: a.mp3 is one byte short, b.mp3 and sub/d.mp3 are
// exactly 512 KB, and the rest are larger.
TEST_F(Adding, ScanOptions) {
  Touch(dir.File("a.mp3"), 524287);
  Touch(dir.File("b.mp3"), 524288);
  Touch(dir.File("live at home.mp3"), 600000);
  Touch(dir.File("c.ogg"), 2000000);
  Touch(dir.File("sub/d.mp3"), 524288);
  // Each case changes a fresh copy of the default options, and the names are sorted because
  // file-system order varies. The minimum case drops only a.mp3 and the maximum case keeps b.mp3
  // and sub/d.mp3, so both bounds include 524288. "*LIVE*" leaving out "live at home.mp3" shows
  // that the mask ignores case and excludes what it matches. A mask of "live" with no wildcards
  // matches no part of a name.
  struct {
    const char* name;
    std::function<void(TAddFolderOptions&)> set;
    std::vector<std::string> expected;  // sorted
  } cases[] = {
      {"defaults", [](TAddFolderOptions&) {},
       {"a.mp3", "b.mp3", "c.ogg", "live at home.mp3", "sub/d.mp3"}},
      {"no subfolders", [](TAddFolderOptions& o) { o.subfolders = false; },
       {"a.mp3", "b.mp3", "c.ogg", "live at home.mp3"}},
      {"minimum 512 KB", [](TAddFolderOptions& o) { o.useMinSize = true, o.minSizeKB = 512; },
       {"b.mp3", "c.ogg", "live at home.mp3", "sub/d.mp3"}},
      {"maximum 512 KB", [](TAddFolderOptions& o) { o.useMaxSize = true, o.maxSizeKB = 512; },
       {"a.mp3", "b.mp3", "sub/d.mp3"}},
      {"mask leaves out", [](TAddFolderOptions& o) { o.useMask = true, o.mask = "*LIVE*"; },
       {"a.mp3", "b.mp3", "c.ogg", "sub/d.mp3"}},
      {"plain word matches no path",
       [](TAddFolderOptions& o) { o.useMask = true, o.mask = "live"; },
       {"a.mp3", "b.mp3", "c.ogg", "live at home.mp3", "sub/d.mp3"}},
      {"only ogg", [](TAddFolderOptions& o) { o.SetType(".mp3", false); }, {"c.ogg"}},
  };
  for (const auto& c : cases) {
    TWorkspace w;
    TAddFolderOptions o;
    c.set(o);
    AddFolder(w, dir.Path(), o, false);
    std::vector<std::string> names;
    for (int r = 0; r < w.RowCount(); ++r) names.push_back(w.FullPath(r).substr(dir.Path().size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected) << c.name;
  }
}

// Adding the same folder twice gives two rows for one file, so duplicates are kept. An empty
// folder leaves the action idle.
TEST_F(Adding, AddingTwiceDoublesAndEmptyFolderStaysIdle) {
  Touch(dir.File("a.mp3"));
  AddFolder(ws_, dir.Path(), options, false);
  AddFolder(ws_, dir.Path(), options, false);
  EXPECT_EQ(ws_.RowCount(), 2);
  TTempDir empty;
  TWorkspace w;
  AddFolder(w, empty.Path(), options, false);
  EXPECT_EQ(w.RowCount(), 0);
  EXPECT_FALSE(qln::ActionRunning());
  EXPECT_FALSE(w.AbortCommandVisible());
  AddFolder(w, dir.File("missing/"), options, false);  // silently nothing
  EXPECT_EQ(w.RowCount(), 0);
}

// onMessages runs while the add pumps messages and asks for an abort once 10 rows exist. Because
// ++pumps stands after &&, it counts only once that holds, so the abort is requested a single
// time.
TEST_F(Adding, AbortDuringReadKeepsRowsAlreadyRead) {
  for (int i = 0; i < 50; ++i) Touch(dir.File(Numbered(i)));
  int pumps = 0;
  host.onMessages = [&] {
    if (ws_.RowCount() == 10 && ++pumps == 1) ws_.RequestAbort();
  };
  // Clearing the log makes the front entry the one this add writes.
  ClearLog();
  AddFolder(ws_, dir.Path(), options, false);
  EXPECT_EQ(ws_.RowCount(), 10);
  // An abort empties PendingFiles, whereas a finished add leaves the paths there, as the next test
  // relies on.
  EXPECT_TRUE(ws_.PendingFiles.empty());
  EXPECT_FALSE(qln::ActionRunning());
  EXPECT_FALSE(ws_.AbortCommandVisible());
  ASSERT_FALSE(LogEntries().empty());
  EXPECT_EQ(LogEntries().front().message, "Action aborted");
}

// AddFolder reads 600 files of sizes 0 to 599. Reading the same paths one by one, in PendingFiles
// order, into a second workspace must give equal fields in every row, so the bulk read changes no
// value and no row order.
TEST_F(Adding, ReadAheadGivesTheSameRowsAsOneByOne) {
  for (int i = 0; i < 600; ++i) Touch(dir.File(Numbered(i)), i);
  AddFolder(ws_, dir.Path(), options, false);
  ASSERT_EQ(ws_.RowCount(), 600);
  TWorkspace one;
  for (const std::string& p : ws_.PendingFiles) ReadFileIntoRow(one, p, -1);
  ASSERT_EQ(one.RowCount(), 600);
  for (int r = 0; r < 600; ++r)
    for (int f = 0; f < kFieldCount; ++f) ASSERT_EQ(ws_.GetField(r, f), one.GetField(r, f));
}

// ReadFileIntoRow adds a row for a vanished file that has a media type, but none for a file
// without one: two rows from three calls.
TEST_F(Adding, FileSystemFieldsOfARow) {
  Touch(dir.File("song.Mp3"), 1234);
  ReadFileIntoRow(ws_, dir.File("song.Mp3"), -1);
  ReadFileIntoRow(ws_, dir.File("readme"), -1);   // no media type: no row
  ReadFileIntoRow(ws_, dir.File("gone.mp3"), -1);  // vanished: size -1, no date
  ASSERT_EQ(ws_.RowCount(), 2);
  struct stat st;
  ASSERT_EQ(stat(dir.File("song.Mp3").c_str(), &st), 0);
  EXPECT_EQ(ws_.GetField(0, fiFilename), "song.Mp3");
  EXPECT_EQ(ws_.GetField(0, fiPath), dir.Path());
  EXPECT_EQ(ws_.GetField(0, fiFiletype), "MP3");
  EXPECT_EQ(ws_.GetField(0, fiFilesize), "1234");
  EXPECT_EQ(ws_.GetField(0, fiLength), "0");
  EXPECT_EQ(ws_.GetField(0, fiBitrate), "0");  // MP3 rows: "0" when no MPEG stream
  EXPECT_EQ(ws_.GetField(0, fiDisplayedTag), "none");
  EXPECT_EQ(ws_.GetField(0, fiFiledate), ws::FileDateText(st.st_mtime));
  // The owner text contains a '\'; for the vanished file it is the '\' alone.
  EXPECT_NE(ws_.GetField(0, fiFileOwner).find("\\"), std::string::npos);
  EXPECT_FALSE(ws_.GetField(0, fiVolume).empty());
  EXPECT_EQ(ws_.GetField(1, fiFilesize), "-1");
  EXPECT_EQ(ws_.GetField(1, fiFiledate), "");
  // The volume is filled even without a file, and matches that of the existing file in the same
  // folder.
  EXPECT_EQ(ws_.GetField(1, fiVolume), ws_.GetField(0, fiVolume));
  EXPECT_EQ(ws_.GetField(1, fiFileOwner), "\\");
  // FileSizeOf gives -1 for a file that does not exist, as the row's size field does.
  EXPECT_EQ(FileSizeOf(dir.File("song.Mp3")), 1234);
  EXPECT_EQ(FileSizeOf(dir.File("gone.mp3")), -1);
}

// The numbers are column indices of the row, and each case checks only the columns it lists.
// Length and size are checked for every file, against expected.tsv and FileSizeOf.
TEST_F(Adding, FixtureFilesGiveTheToolsValues) {
  const std::string music = DataPath("workspace/music/");
  const auto expected = ExpectedValues();
  struct {
    std::string file;
    std::map<int, std::string> fields;
  } cases[] = {
      {"b.ogg",
       {{1, "The Testers"}, {2, "Beta Song"}, {9, "Second Album"}, {10, "7"}, {11, "2005"},
        {7, "Pop"}, {14, "ogg comment"}, {6, "OGG"}, {18, "FileTag"}}},
      {"d.flac",
       {{1, "Flac Folk"}, {2, "Gamma Song"}, {9, "Third Album"}, {10, "9"}, {11, "2010"},
        {7, "Folk"}, {5, "1411"}, {18, "FileTag"}}},
      {"e.flac", {{1, "Tagger"}, {2, "V1 on Flac"}, {10, "4"}, {11, "2012"}, {5, "1411"},
                  {18, "ID3v1"}}},
      {"sub/deeper/h.ogg", {{1, "Deep Artist"}, {2, "Deep Song"}, {18, "FileTag"}}},
      {"a.mp3",
       {{1, "The Testers"}, {2, "Alpha Song"}, {9, "First Album"}, {10, "3"}, {11, "2001"},
        {7, "Rock"}, {14, "a comment"}, {5, "128"}, {6, "MP3"}, {18, "ID3v2"}}},
      // Only an ID3v1 tag without track number: Track shows "0".
      {"c.mp3", {{1, "Old Band"}, {2, "Only V1"}, {10, "0"}, {11, "1999"}, {7, "Jazz"},
                 {5, "64"}, {18, "ID3v1"}}},
      // No tag at all: the stream still gives length and bit rate.
      {"sub/f.mp3", {{1, ""}, {2, ""}, {18, "none"}}},
  };
  for (const auto& c : cases) {
    TWorkspace w;
    ReadFileIntoRow(w, music + c.file, -1);
    ASSERT_EQ(w.RowCount(), 1) << c.file;
    for (const auto& [f, v] : c.fields) EXPECT_EQ(w.GetField(0, f), v) << c.file << " " << f;
    // expected.at throws if expected.tsv lacks the file or its Length, which fails the test.
    EXPECT_EQ(w.GetField(0, fiLength), expected.at(c.file).at("Length")) << c.file;
    EXPECT_EQ(w.GetField(0, fiFilesize), std::to_string(FileSizeOf(music + c.file)));
  }
}

TEST_F(Adding, EveryOtherTypeFromTheTagFixtures) {
  // The tag library's fixtures (tests/data/tags2, made by mpcenc, ffmpeg and
  // make_synthetic.py), read into rows by the rules of each type.
  const std::string t2 = DataPath("tags2/");
  // For the CD track, 13500 frames at 75 per second make 180 s, written as 180000. 180 s × 176400
  // bytes per second gives 31752000, and 44100 × 16 × 2 / 1000 = 1411.2 is shown as 1411.
  struct {
    std::string file;
    std::map<int, std::string> fields;
  } cases[] = {
      // An APE tag wins over the ID3v2 tag in front; rate = channels x bits x rate.
      {"ape_tagged.ape",
       {{2, "APE Заголовок"}, {1, "APE Artist"}, {9, "APE Album"}, {10, "2"}, {11, "2011"},
        {7, "Folk"}, {5, "1152"}, {6, "APE"}, {18, "FileTag"}}},
      {"ape_new3990.ape", {{5, "1411"}, {18, "none"}}},
      // Musepack: the tags, but no stream values.
      {"mpc_apetag.mpc",
       {{2, "MPC Title"}, {1, "MPC Artist"}, {10, "4"}, {3, "0"}, {5, ""}, {18, "FileTag"}}},
      {"vqf_stereo.vqf",
       {{2, "VQF Title"}, {1, "Автор"}, {15, "(c) 1999"}, {10, "0"}, {11, "0"}, {5, "20"},
        {7, ""}, {18, "FileTag"}}},
      {"aac_id3.aac", {{2, "AAC title"}, {1, "AAC artist"}, {18, "ID3v2"}}},
      {"aac_plain.aac", {{18, "none"}}},
      // A CD track of 13 500 frames: 180 s, the size of its audio, 1411 kbit/s.
      {"cda_track03.cda", {{3, "180000"}, {4, "31752000"}, {5, "1411"}, {10, "3"}}},
      {"wma_tags.wma", {{6, "WMA"}, {18, "FileTag"}}},
  };
  for (const auto& c : cases) {
    TWorkspace w;
    ReadFileIntoRow(w, t2 + c.file, -1);
    ASSERT_EQ(w.RowCount(), 1) << c.file;
    for (const auto& [f, v] : c.fields) EXPECT_EQ(w.GetField(0, f), v) << c.file << " " << f;
  }
}

// Drops are handled in the order given: the file, nothing for noext, the folder's two files, then
// the playlist's one entry. So single.wma appears twice, and duplicates are kept here too.
TEST_F(Adding, DropsFilesFoldersAndPlaylists) {
  Touch(dir.File("in/a.mp3"));
  Touch(dir.File("in/b.ogg"));
  Touch(dir.File("single.wma"));
  Touch(dir.File("noext"));
  WriteFileBytes(dir.File("list.m3u"), dir.File("single.wma") + "\n");
  DropFiles(ws_, {dir.File("single.wma"), dir.File("noext"), dir.File("in"), dir.File("list.m3u")},
            options);
  EXPECT_EQ(Names(ws_),
            (std::vector<std::string>{"single.wma", "in/a.mp3", "in/b.ogg", "single.wma"}));
  EXPECT_FALSE(qln::ActionRunning());
}

// ---- playlists -------------------------------------------------------------------

class Playlists : public Adding {
 protected:
  // The music names hold a space, an apostrophe and a literal "&amp;" to test quoting and entity
  // handling. rooted is the music path without its leading '/', also created under lists/ so that
  // it resolves both ways.
  void SetUp() override {
    Adding::SetUp();
    Touch(dir.File("music/x.mp3"));
    Touch(dir.File("music/y z.ogg"));
    Touch(dir.File("music/it's.mp3"));
    Touch(dir.File("music/a&amp;b.mp3"));
    Touch(dir.File("lists/rel/r.mp3"));
    // A folder path relative to "/" that also exists below the playlist folder:
    // the drive root ("/") wins.
    rooted = dir.Path().substr(1) + "music/x.mp3";
    Touch(dir.File("lists/" + rooted));
  }
  std::string rooted;
};

// Each entry is resolved against the playlist's path, and an entry that names no existing file, or
// an empty entry, gives "".
TEST_F(Playlists, EntryResolution) {
  const std::string pl = dir.File("lists/a.pls");
  // "C:" plus the folder path; the copy below turns every '/' into '\', so the drive letter must
  // be dropped and the backslashes read as separators.
  const std::string winAbs = "C:" + std::string(dir.Path()) + "music\\x.mp3";
  std::string winAbsBack = winAbs;
  std::replace(winAbsBack.begin(), winAbsBack.end(), '/', '\\');
  struct {
    std::string entry, expected;
  } cases[] = {
      {dir.File("music/x.mp3"), dir.File("music/x.mp3")},  // absolute
      {"rel/r.mp3", dir.File("lists/rel/r.mp3")},          // relative to the playlist
      {"rel\\r.mp3", dir.File("lists/rel/r.mp3")},         // written with "\"
      {winAbsBack, dir.File("music/x.mp3")},               // drive letter and "\"
      {rooted, "/" + rooted},                              // the drive root first
      {"rel/missing.mp3", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePlaylistEntry(c.entry, pl), c.expected) << c.entry;
}

TEST_F(Playlists, PlsM3uWpl) {
  std::string winX = "D:" + dir.File("music/x.mp3");
  std::replace(winX.begin(), winX.end(), '/', '\\');
  // a.pls announces 5 entries. File1, File2 and File5 resolve, File3's file does not exist and is
  // skipped, there is no File4, and File6, past the count, is not read, so x.mp3 comes from File2
  // alone.
  WriteFileBytes(dir.File("lists/a.pls"),
                 "[playlist]\r\nNumberOfEntries=5\r\nFile1=rel\\r.mp3\r\nFile2=" + winX +
                     "\r\nFile3=missing.mp3\r\nFile5=" + dir.File("music/y z.ogg") +
                     "\r\nFile6=" + dir.File("music/x.mp3") + "\r\n");
  // In b.m3u the comment lines and the blank line give nothing, and the path containing EXTINF is
  // passed over even though its file exists.
  WriteFileBytes(dir.File("lists/b.m3u"),
                 "#EXTM3U\r\n#EXTINF:123,Someone - Something\r\nrel/r.mp3\r\n\r\n" +
                     dir.File("music/extinf.mp3") + "\r\n#EXTINF:1,x\r\n" + winX + "\r\n");
  Touch(dir.File("music/extinf.mp3"));  // a path with EXTINF in it is passed over
  // c.wpl: the src attribute is found in upper case too, &apos; is decoded, and ".." climbs out of
  // lists/. Of the two media elements sharing one line only the first is taken, and the path to a
  // file that does not exist is dropped.
  WriteFileBytes(dir.File("lists/c.wpl"),
                 "<?wpl version=\"1.0\"?>\n<smil><body><seq>\n"
                 "<media src=\"..\\music\\it&apos;s.mp3\"/>\n"
                 "<MEDIA SRC=\"" + dir.File("music/a&amp;b.mp3") + "\" tid=\"x\"/>\n"
                 "<media src=\"rel\\r.mp3\"/><media src=\"" + dir.File("music/x.mp3") + "\"/>\n"
                 "<media src=\"../music/missing.mp3\"/>\n</seq></body></smil>\n");
  struct {
    std::string list;
    std::vector<std::string> expected;
  } cases[] = {
      {"lists/a.pls", {"lists/rel/r.mp3", "music/x.mp3", "music/y z.ogg"}},
      {"lists/b.m3u", {"lists/rel/r.mp3", "music/x.mp3"}},
      // "&amp;" is not decoded: the file named with it is found as written.
      {"lists/c.wpl", {"music/it's.mp3", "music/a&amp;b.mp3", "lists/rel/r.mp3"}},
  };
  // A huge announced count with few entries costs nothing; File01 is not File1.
  WriteFileBytes(dir.File("lists/huge.pls"), "[Playlist]\nnumberofentries=2000000000\nFile01=" +
                                                 dir.File("music/y z.ogg") + "\nfile2=" +
                                                 dir.File("music/x.mp3") + "\n");
  for (const auto& c : cases) {
    TWorkspace w;
    // Only files that exist become rows, in playlist order.
    ImportPlaylist(w, dir.File(c.list));
    std::vector<std::string> names;
    for (int r = 0; r < w.RowCount(); ++r) names.push_back(w.FullPath(r).substr(dir.Path().size()));
    EXPECT_EQ(names, c.expected) << c.list;
    EXPECT_FALSE(w.AbortCommandVisible());
  }
  // In huge.pls the section name and the count key are matched without regard to case. file2
  // counts as entry 2 while File01 counts as none, so only x.mp3 is added.
  TWorkspace huge;
  ImportPlaylist(huge, dir.File("lists/huge.pls"));
  ASSERT_EQ(huge.RowCount(), 1);
  EXPECT_EQ(huge.FullPath(0), dir.File("music/x.mp3"));
}

namespace {

// An FPL file: header (identification, count), then entry records.
struct TFplWriter {
  std::string bytes;
  // Little-endian: U32(1) appends 01 00 00 00.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  // A 4-byte length, then the bytes with no terminator.
  void Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    bytes += s;
  }
  // The header is 4 identification bytes, 16 zero bytes, the entry count and a zero word, 28 bytes
  // in all. With validId false the last identification byte is one higher, so the sum becomes 670.
  explicit TFplWriter(uint32_t count, bool validId = true) {
    // Four bytes adding up to 669 identify the format.
    const unsigned char id[4] = {0xE1, 0xA0, 0x9C, static_cast<unsigned char>(validId ? 0x80 : 0x81)};
    bytes.assign(reinterpret_cast<const char*>(id), 4);
    bytes += std::string(16, '\0');
    U32(count);
    U32(0);
  }
  void Entry(const std::string& path, const std::vector<std::pair<std::string, std::string>>& info,
             bool zeroFirst = false) {
    Str("file://" + path);
    bytes += std::string(28, '\0');
    // A first count of 0 is passed over; after the pairs a count of 0 ends them.
    if (zeroFirst || info.empty()) U32(0);
    U32(static_cast<uint32_t>(info.size()));
    for (const auto& [k, v] : info) {
      Str(k);
      Str(v);
    }
    if (!info.empty()) U32(0);
  }
};

}  // namespace

TEST_F(Playlists, FplEntriesAndDamage) {
  std::string winX = "C:" + dir.File("music/x.mp3");
  std::replace(winX.begin(), winX.end(), '/', '\\');
  // Four entries are announced and five written, so Entry(5) is nullptr; entries are numbered from
  // 1. Entry 3, whose file does not exist, is still read but adds no row on import.
  TFplWriter good(4);
  good.Entry("rel\\r.mp3", {{"Artist", "A"}, {"Title", "T"}});
  good.Entry(winX, {{"codec", "MP3"}}, true);
  good.Entry(dir.File("music/missing.mp3"), {});
  good.Entry(dir.File("music/y z.ogg"), {{"tracknumber", "2"}});
  good.Entry(dir.File("music/it's.mp3"), {});  // beyond the announced count
  WriteFileBytes(dir.File("lists/good.fpl"), good.bytes);

  TFPLfile f;
  ASSERT_TRUE(f.Load(dir.File("lists/good.fpl")));
  EXPECT_EQ(f.Count(), 4);
  ASSERT_EQ(f.EntriesRead(), 4);
  EXPECT_EQ(f.Entry(1)->path, dir.File("lists/rel/r.mp3"));
  EXPECT_EQ(f.Entry(1)->artist, "A");
  EXPECT_EQ(f.Entry(1)->title, "T");
  EXPECT_EQ(f.Entry(2)->path, dir.File("music/x.mp3"));
  EXPECT_EQ(f.Entry(2)->codec, "MP3");
  EXPECT_EQ(f.Entry(4)->tracknumber, "2");
  EXPECT_EQ(f.Entry(5), nullptr);

  TFplWriter truncated(3);
  truncated.Entry(dir.File("music/x.mp3"), {{"Artist", "A"}});
  truncated.Entry(dir.File("music/y z.ogg"), {});
  truncated.Entry(dir.File("music/it's.mp3"), {{"Title", "cut"}});
  // After its path the third entry has 28 zero bytes, the count 1, "Title" (4+5), "cut" (4+3) and
  // the closing 0, which is 52 bytes, so cutting 60 removes the last 8 bytes of its path. The two
  // whole entries are still imported.
  truncated.bytes.resize(truncated.bytes.size() - 60);  // the third path breaks off
  WriteFileBytes(dir.File("lists/short.fpl"), truncated.bytes);

  TFplWriter wrongId(1, false);
  wrongId.Entry(dir.File("music/x.mp3"), {});
  WriteFileBytes(dir.File("lists/wrong.fpl"), wrongId.bytes);
  // Only the four identification bytes, too short for a header, so nothing is imported.
  WriteFileBytes(dir.File("lists/tiny.fpl"), "\xE1\xA0\x9C\x80");

  struct {
    std::string list;
    std::vector<std::string> expected;
  } cases[] = {
      {"lists/good.fpl", {"lists/rel/r.mp3", "music/x.mp3", "music/y z.ogg"}},
      {"lists/short.fpl", {"music/x.mp3", "music/y z.ogg"}},
      {"lists/wrong.fpl", {}},
      {"lists/tiny.fpl", {}},
  };
  for (const auto& c : cases) {
    TWorkspace w;
    ImportPlaylist(w, dir.File(c.list));
    std::vector<std::string> names;
    for (int r = 0; r < w.RowCount(); ++r) names.push_back(w.FullPath(r).substr(dir.Path().size()));
    EXPECT_EQ(names, c.expected) << c.list;
  }
}

// The second call of onMessages requests the abort. By then one path is pending and none has been
// read, and the import stops without reading it.
TEST_F(Playlists, AbortEndsTheImportWithoutReading) {
  std::string pls = "[playlist]\nNumberOfEntries=3\n";
  for (int k = 1; k <= 3; ++k) pls += "File" + std::to_string(k) + "=" + dir.File("music/x.mp3") + "\n";
  WriteFileBytes(dir.File("lists/a.pls"), pls);
  int pumps = 0;
  host.onMessages = [&] {
    if (++pumps == 2) ws_.RequestAbort();
  };
  ImportPlaylist(ws_, dir.File("lists/a.pls"));
  EXPECT_EQ(ws_.RowCount(), 0);
  EXPECT_EQ(ws_.PendingFiles.size(), 1u);  // collected before the abort, not read
  EXPECT_FALSE(ws_.AbortCommandVisible());
}
