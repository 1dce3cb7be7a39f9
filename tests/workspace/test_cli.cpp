// quillon-cli scan over the fixture folder: the rows the tools' values say.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>

#include "testutil.h"

using namespace qln::test;

namespace {

// Joins texts by appending (GCC 12 warns falsely on "literal" + std::string).
template <class... T>
std::string Cat(const T&... parts) {
  // The fold expression appends each argument in order, so every part must be something
  // std::string::append accepts.
  std::string s;
  (s.append(parts), ...);
  return s;
}

// Runs quillon-cli with arguments; returns its standard output and exit code.
std::string RunCli(const std::string& arguments, int* rc = nullptr) {
  // Standard error goes to /dev/null, so the captured text holds only what the program writes to
  // standard output.
  const std::string command = Cat(QUILLON_PROGRAM_DIR, "/quillon-cli ", arguments, " 2>/dev/null");
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // If popen fails, the output is empty and *rc is left unchanged.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  // WEXITSTATUS takes the exit code out of pclose's status.
  if (rc) *rc = WEXITSTATUS(status);
  return out;
}

// Splits the text into lines and each line at tabs: a line without a tab is one cell, and an empty
// line gives one empty cell.
std::vector<std::vector<std::string>> Table(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    size_t s = 0;
    for (;;) {
      const size_t t = line.find('\t', s);
      // With t == npos, substr takes the rest of the line.
      cells.push_back(line.substr(s, t == std::string::npos ? t : t - s));
      if (t == std::string::npos) break;
      s = t + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace

TEST(CliScan, FixtureFolderInListOrderWithTheToolsValues) {
  const std::string music = DataPath("workspace/music");
  int rc = -1;
  const auto rows = Table(RunCli(Cat("scan '", music, "'"), &rc));
  EXPECT_EQ(rc, 0);
  // A header row plus seven files, each row with 20 columns.
  ASSERT_EQ(rows.size(), 8u);
  ASSERT_EQ(rows[0].size(), 20u);
  EXPECT_EQ(rows[0][0], "Filename");
  EXPECT_EQ(rows[0][8], "Filedate/time");
  EXPECT_EQ(rows[0][19], "File owner");
  // MP3 files first (file-system order among them), then OGG, then FLAC, then subfolders.
  std::vector<std::string> names;
  for (size_t r = 1; r < rows.size(); ++r) names.push_back(rows[r][0]);
  // Files of one type come in file-system order, so the two top-level MP3 names and the two FLAC
  // names are put into one order before comparing.
  if (names[0] == "c.mp3") std::swap(names[0], names[1]);
  if (names[3] == "e.flac") std::swap(names[3], names[4]);
  EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "c.mp3", "b.ogg", "d.flac", "e.flac",
                                              "f.mp3", "h.ogg"}));
  // The values the tools wrote (make_fixtures.sh), lengths from expected.tsv.
  std::map<std::string, std::string> lengths;
  std::ifstream in(DataPath("workspace/expected.tsv"));
  std::string file, field, value;
  while (std::getline(in, file, '\t') && std::getline(in, field, '\t') && std::getline(in, value))
    lengths[file.substr(file.find_last_of('/') + 1)] = value;
  for (size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 20u);
    EXPECT_EQ(rows[r][3], lengths[rows[r][0]]) << rows[r][0];
    const std::map<std::string, std::vector<std::pair<int, std::string>>> tags = {
        {"a.mp3", {{1, "The Testers"}, {2, "Alpha Song"}, {10, "3"}, {18, "ID3v2"}}},
        {"c.mp3", {{1, "Old Band"}, {10, "0"}, {18, "ID3v1"}}},
        {"b.ogg", {{2, "Beta Song"}, {7, "Pop"}, {18, "File tag"}}},
        {"d.flac", {{1, "Flac Folk"}, {5, "1411"}, {18, "File tag"}}},
        {"f.mp3", {{1, ""}, {18, "No tag"}}}};
    // The scan shows the displayed tag as words ("File tag", "No tag"), where the workspace field
    // holds "FileTag" and "none".
    if (tags.count(rows[r][0])) {
      for (const auto& [f, v] : tags.at(rows[r][0])) EXPECT_EQ(rows[r][f], v) << rows[r][0];
    }
  }
}

TEST(CliScan, OptionsJsonAndErrors) {
  const std::string music = Cat("'", DataPath("workspace/music"), "'");
  // Header plus b.ogg, d.flac and e.flac: type names match without regard to case, and subfolders
  // stay out.
  EXPECT_EQ(Table(RunCli(Cat("scan --no-subfolders --types ogg,FLAC ", music))).size(), 4u);
  // Excluding *.FLAC drops both FLAC files: 1 header row + 5 rows.
  EXPECT_EQ(Table(RunCli(Cat("scan --exclude '*.FLAC' ", music))).size(), 6u);
  const std::string json = RunCli(Cat("scan --json --types .ogg ", music));
  // --types .ogg keeps the two OGG files, one per line, giving two newlines.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
  EXPECT_NE(json.find("{\"Filename\": \"b.ogg\", \"Artist\": \"The Testers\""), std::string::npos);
  // A single file is read as a drop; a playlist as "Add files by playlist".
  TTempDir dir;
  WriteFileBytes(dir.File("l.m3u"), Cat("#EXTM3U\n", DataPath("workspace/music/b.ogg"), "\n"));
  const auto rows =
      Table(RunCli(Cat("scan ", dir.File("l.m3u"), " '", DataPath("workspace/music/d.flac"), "'")));
  // Header, then the playlist's b.ogg, then the dropped d.flac, in argument order.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "b.ogg");
  EXPECT_EQ(rows[2][0], "d.flac");
  int rc = 0;
  RunCli(Cat("scan ", dir.File("missing")), &rc);
  // Exit code 1 for a path that does not exist, 2 for an unknown option.
  EXPECT_EQ(rc, 1);
  RunCli("scan --bogus x", &rc);
  EXPECT_EQ(rc, 2);
}
