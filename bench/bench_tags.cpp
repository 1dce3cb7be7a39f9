// Reading a tagged MP3 (ID3v2 with a picture, ID3v1, stream header, Xing/LAME) against
// two references measured in the same run: reading the whole file, and three plain
// 3458-byte reads (the least any reader of the stream must do).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/safefile.h"
#include "tags/id3v2.h"
#include "tags/mpegaudio.h"

using namespace qln;

namespace {

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ReadWholeFile fills s; main treats an empty result as an unreadable file.
std::string ReadAll(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string source =
      argc > 1 ? argv[1] : std::string("tests/data/tags/tag_mutagen_v24.mp3");  // run from the source folder
  const std::string content = ReadAll(source);
  if (content.empty()) {
    std::fprintf(stderr, "cannot read %s\n", source.c_str());
    return 1;
  }
  char dirPattern[] = "/tmp/bench_tags-XXXXXX";
  // mkdtemp replaces the X's and creates the folder that holds the test files.
  const std::string dir = mkdtemp(dirPattern);
  // 200 files of about 4 MB each: the tagged file followed by more of its audio.
  const int files = 200;
  std::string big = content;
  while (big.size() < 4u << 20) big += content.substr(content.size() / 2);
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    paths.push_back(dir + "/f" + std::to_string(i) + ".mp3");
    FILE* f = std::fopen(paths.back().c_str(), "wb");
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);
  }
  const int rounds = 5;
  // Every result is added into a volatile, so none of the timed reads can be dropped as unused.
  volatile double sink = 0;

  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const auto& p : paths) {
      TMPEGaudio m;
      m.ReadFromFile(p);
      sink = sink + m.Duration();
    }
  const double reader = Seconds(t0);

  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const auto& p : paths) {
      TID3v2 t;
      t.ReadFromFile(p);
      sink = sink + t.Title().size();
    }
  const double id3 = Seconds(t0);

  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const auto& p : paths) {
      int fd = ::open(p.c_str(), O_RDONLY);
      char buf[3458];
      // Reads at the start, the middle, and the last 3458 bytes of each file; the end offset is
      // size minus 3458.
      for (off_t at : {off_t(0), off_t(big.size() / 2), off_t(big.size() - sizeof buf)})
        sink = sink + ::pread(fd, buf, sizeof buf, at);
      ::close(fd);
    }
  const double threeReads = Seconds(t0);

  t0 = std::chrono::steady_clock::now();
  // Reading every byte is the upper reference that a tag reader should stay well below.
  for (int r = 0; r < rounds; ++r)
    for (const auto& p : paths) sink = sink + ReadAll(p).size();
  const double whole = Seconds(t0);

  // For example, 200 files times 5 rounds gives 1000 reads, so seconds / 1000 * 1e6 is
  // microseconds per file.
  const double n = double(files) * rounds;
  std::printf("files: %d x %zu bytes, %d rounds (warm cache)\n", files, big.size(), rounds);
  std::printf("TMPEGaudio::ReadFromFile  %8.1f us/file\n", reader / n * 1e6);
  std::printf("TID3v2::ReadFromFile      %8.1f us/file\n", id3 / n * 1e6);
  std::printf("three 3458-byte preads    %8.1f us/file  (reader / this = %.2f)\n", threeReads / n * 1e6,
              reader / threeReads);
  std::printf("whole-file read           %8.1f us/file  (this / reader = %.1f)\n", whole / n * 1e6,
              whole / reader);
  for (const auto& p : paths) ::unlink(p.c_str());
  ::rmdir(dir.c_str());
  // sink is never negative, so this returns 0, but using it keeps it live.
  return sink < 0;
}
