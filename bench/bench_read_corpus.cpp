// Reading a corpus of 10,000 MP3 files into a workspace, against a floor that
// only opens each file, reads its first 4 KiB and last 128 bytes and closes it.
//
// The corpus is made on the fly from real lame-encoded frames (the workspace
// fixtures): ID3v2.3 tags on every file, ID3v1 on every second, a third VBR with
// a Xing header. Usage: bench_read_corpus [FOLDER [COUNT]] (default: a fresh
// folder below the temporary folder, 10000 files; it is removed at the end).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/language.h"
#include "tags/mpegaudio.h"
#include "workspace/adding.h"
#include "workspace/filereader.h"
#include "workspace/workspace.h"

using namespace qln;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The audio frames of a file: without its ID3v2 tag at the start and ID3v1 at the end.
std::string Frames(std::string data) {
  if (data.size() > 10 && data.compare(0, 3, "ID3") == 0) {
    const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[i])); };
    data.erase(0, ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9)) + 10);
  }
  if (data.size() > 128 && data.compare(data.size() - 128, 3, "TAG") == 0) data.resize(data.size() - 128);
  return data;
}

void Frame(std::string& tag, const char* id, const std::string& text) {
  const uint32_t size = static_cast<uint32_t>(text.size() + 1);
  tag += id;
  for (int s = 24; s >= 0; s -= 8) tag += static_cast<char>((size >> s) & 0xFF);
  tag += std::string(2, '\0');
  tag += '\0';  // ISO-8859-1
  tag += text;
}

std::string ID3v23(const std::string& title, const std::string& artist, const std::string& album,
                   int track, const std::string& year, const std::string& genre) {
  std::string frames;
  Frame(frames, "TIT2", title);
  Frame(frames, "TPE1", artist);
  Frame(frames, "TALB", album);
  Frame(frames, "TRCK", std::to_string(track));
  Frame(frames, "TYER", year);
  Frame(frames, "TCON", genre);
  frames += std::string(512, '\0');  // padding, as taggers leave it
  const uint32_t n = static_cast<uint32_t>(frames.size());
  std::string tag = "ID3";
  tag += '\3';
  tag += '\0';
  tag += '\0';
  for (int s = 21; s >= 0; s -= 7) tag += static_cast<char>((n >> s) & 0x7F);
  return tag + frames;
}

std::string ID3v1(const std::string& title, const std::string& artist, int track) {
  std::string t(128, '\0');
  std::memcpy(&t[0], "TAG", 3);
  std::memcpy(&t[3], title.data(), std::min<size_t>(30, title.size()));
  std::memcpy(&t[33], artist.data(), std::min<size_t>(30, artist.size()));
  std::memcpy(&t[93], "2004", 4);
  t[126] = static_cast<char>(track);
  t[127] = 17;
  return t;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Opens each file, reads its first 4 KiB and its last 128 bytes, closes it.
double Floor(const std::vector<std::string>& files) {
  const auto t0 = std::chrono::steady_clock::now();
  char buf[4096];
  size_t sum = 0;
  for (const std::string& f : files) {
    const int fd = open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat st;
    fstat(fd, &st);
    sum += static_cast<size_t>(pread(fd, buf, sizeof buf, 0));
    if (st.st_size > 128) sum += static_cast<size_t>(pread(fd, buf, 128, st.st_size - 128));
    close(fd);
  }
  if (sum == 0) std::printf("(nothing read)\n");
  return Seconds(std::chrono::steady_clock::now() - t0);
}

double ReadIntoWorkspace(const std::vector<std::string>& files, int* rows) {
  TWorkspace ws;
  ws.PendingFiles = files;
  const auto t0 = std::chrono::steady_clock::now();
  ReadPendingFiles(ws, false);
  const double s = Seconds(std::chrono::steady_clock::now() - t0);
  *rows = ws.RowCount();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string source = fs::path(__FILE__).parent_path().string() + "/../tests/data/workspace/music/";
  const bool ownFolder = argc < 2;
  const std::string folder =
      ownFolder ? (fs::temp_directory_path() / ("qln-corpus-" + std::to_string(getpid()))).string()
                : argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
  SetLanguageText(81, "ID3v2");
  SetLanguageText(176, "No tag");

  const std::string cbr = Frames(ReadAll(source + "a.mp3"));
  const std::string vbr = Frames(ReadAll(source + "sub/f.mp3"));
  if (cbr.empty() || vbr.empty()) {
    std::fprintf(stderr, "fixture frames not found below %s\n", source.c_str());
    return 1;
  }
  const char* genres[] = {"Rock", "Pop", "Jazz", "Folk", "Blues", "Metal", "Soundtrack", "Techno"};
  std::vector<std::string> files;
  const auto g0 = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const std::string artist = "Artist " + std::to_string(i % 200);
    const std::string album = "Album " + std::to_string(i % 1000);
    const std::string dir = folder + "/" + artist + "/" + album + "/";
    if (i < 1000) fs::create_directories(dir);
    const std::string title = "Song number " + std::to_string(i);
    std::string data = ID3v23(title, artist, album, i % 20 + 1, std::to_string(1960 + i % 60),
                              genres[i % 8]);
    data += (i % 3 == 0) ? vbr : cbr;
    if (i % 2 == 0) data += ID3v1(title, artist, i % 20 + 1);
    const std::string path = dir + std::to_string(i % 20 + 1) + " - " + title + ".mp3";
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    files.push_back(path);
  }
  std::printf("corpus: %d MP3 files in %s (made in %.2f s)\n", count, folder.c_str(),
              Seconds(std::chrono::steady_clock::now() - g0));

  // The files in the order a folder scan collects them (grouped by folder).
  {
    TWorkspace scan;
    ScanFolder(scan, folder, true, TAddFolderOptions());
    if (scan.PendingFiles.size() == files.size()) files = scan.PendingFiles;
  }
  // Warm the page cache, then take the best of three runs of each.
  Floor(files);
  double floorBest = 1e9, readBest = 1e9;
  int rows = 0;
  for (int run = 0; run < 3; ++run) {
    floorBest = std::min(floorBest, Floor(files));
    readBest = std::min(readBest, ReadIntoWorkspace(files, &rows));
  }
  std::printf("floor (open, first 4 KiB, last 128 bytes, close): %.3f s (%.1f us/file)\n",
              floorBest, floorBest * 1e6 / count);
  std::printf("ReadPendingFiles: %.3f s (%.1f us/file), %d rows\n", readBest,
              readBest * 1e6 / count, rows);
  std::printf("ratio ReadPendingFiles / floor: %.2f (aim: at most 2.0)\n", readBest / floorBest);

  // Where the time goes, one file after the other: the stream reader alone, and
  // the whole row (stream reader, file-system values, the 20 texts) without the list.
  double mpegBest = 1e9, valuesBest = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& f : files) {
      TMPEGaudio m(false);
      m.ReadFromFile(f);
    }
    mpegBest = std::min(mpegBest, Seconds(std::chrono::steady_clock::now() - t0));
    t0 = std::chrono::steady_clock::now();
    TRowValues v;
    for (const std::string& f : files) ReadRowValues(f, v);
    valuesBest = std::min(valuesBest, Seconds(std::chrono::steady_clock::now() - t0));
  }
  std::printf("in turn: TMPEGaudio::ReadFromFile %.1f us/file (%.2fx the floor), "
              "ReadRowValues %.1f us/file (%.2fx the floor)\n",
              mpegBest * 1e6 / count, mpegBest / floorBest, valuesBest * 1e6 / count,
              valuesBest / floorBest);
  if (ownFolder) fs::remove_all(folder);
  return 0;
}
