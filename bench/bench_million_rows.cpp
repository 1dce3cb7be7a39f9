// A synthetic workspace of 1,000,000 rows shaped like the rows of an MP3
// library: memory per row, the time to sort by Artist, Length, Filesize, Track
// and Filedate/time, and the time of a two-word search over all rows.
//
// The reference printed beside the memory figure is what twenty separate
// std::string fields per row take (their sizes plus heap blocks for the texts
// that do not fit the small-string buffer); the sorts are timed against a plain
// std::sort of the same number of 64-bit integers.
// Usage: bench_million_rows [ROWS]
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/language.h"
#include "workspace/search.h"
#include "workspace/workspace.h"
#include "workspace/wshelpers.h"

using namespace qln;

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Heap bytes a std::string of this length takes besides its own 32 bytes.
size_t StringHeap(size_t n) { return n > 15 ? ((n + 1 + 8 + 15) / 16) * 16 : 0; }

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  SetLanguageText(81, "ID3v2");
  std::mt19937 rng(42);
  const char* genres[] = {"Rock", "Pop", "Jazz", "Folk", "Blues", "Metal", "Soundtrack",
                          "Techno", "Classical", "Hip-Hop", "Country", "Reggae"};
  const char* words[] = {"love", "night", "road", "fire", "heart", "rain", "dream", "light",
                         "blue", "home", "river", "time", "gold", "dance", "storm", "sky"};

  const size_t heap0 = HeapInUse();
  size_t separateStrings = 0;
  TWorkspace ws;
  const auto b0 = std::chrono::steady_clock::now();
  TRowValues v;
  for (int i = 0; i < rows; ++i) {
    const int artist = static_cast<int>(rng() % 5000);
    const int album = artist * 10 + static_cast<int>(rng() % 10);
    const int track = static_cast<int>(rng() % 16) + 1;
    std::string title = words[rng() % 16];
    title += ' ';
    title += words[rng() % 16];
    title += ' ';
    title += std::to_string(i);
    auto& f = v.field;
    f[1] = "Artist " + std::to_string(artist);
    f[2] = title;
    f[0] = std::to_string(track) + " - " + title + ".mp3";
    f[3] = std::to_string(120000 + rng() % 300000);
    f[4] = std::to_string(2000000 + rng() % 8000000);
    f[5] = (rng() % 3 == 0) ? std::to_string(128 + rng() % 192) : "192";
    f[6] = "MP3";
    f[7] = genres[artist % 12];
    const int64_t t = 1300000000 + static_cast<int64_t>(rng() % 300000000);
    v.fileTime = t;
    f[8] = ws::FileDateText(t);
    f[9] = "Album " + std::to_string(album);
    f[10] = std::to_string(track);
    f[11] = std::to_string(1960 + artist % 60);
    f[12] = "Music";
    f[13] = "/home/user/Music/Artist " + std::to_string(artist) + "/Album " + std::to_string(album) + "/";
    f[14] = (rng() % 10 == 0) ? "ripped" : "";
    f[15] = "";
    f[16] = "";
    f[17] = (rng() % 2) ? "LAME 3.100" : "";
    f[18] = "ID3v2";
    f[19] = "host\\user";
    for (const std::string& s : f) separateStrings += 32 + StringHeap(s.size());
    ws.InsertRow(-1, v);
  }
  const double buildTime = Seconds(std::chrono::steady_clock::now() - b0);
  malloc_trim(0);
  const size_t heap = HeapInUse() - heap0;
  std::printf("rows: %d (built in %.2f s)\n", rows, buildTime);
  std::printf("memory per row: %.1f bytes by the store's count, %.1f bytes of heap "
              "(aim: at most 250; twenty separate strings: %.1f)\n",
              static_cast<double>(ws.MemoryBytes()) / rows, static_cast<double>(heap) / rows,
              static_cast<double>(separateStrings) / rows);

  // Reference: sorting as many plain 64-bit keys.
  std::vector<uint64_t> plain(static_cast<size_t>(rows));
  for (auto& x : plain) x = (static_cast<uint64_t>(rng()) << 32) | rng();
  auto r0 = std::chrono::steady_clock::now();
  const std::clock_t rc0 = std::clock();
  std::sort(plain.begin(), plain.end());
  const double reference = Seconds(std::chrono::steady_clock::now() - r0);
  std::printf("reference: std::sort of %d 64-bit integers: %.3f s, %.3f s of processor time\n",
              rows, reference, static_cast<double>(std::clock() - rc0) / CLOCKS_PER_SEC);

  struct {
    const char* name;
    int field;
  } sorts[] = {{"Artist", fiArtist}, {"Length", fiLength}, {"Filesize", fiFilesize},
               {"Track", fiTrack},   {"Filedate/time", fiFiledate}};
  for (const auto& s : sorts) {
    for (bool desc : {false, true}) {
      const auto t0 = std::chrono::steady_clock::now();
      const std::clock_t c0 = std::clock();
      ws.SortByField(s.field, desc);
      const double secs = Seconds(std::chrono::steady_clock::now() - t0);
      const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
      std::printf("sort by %-13s %-10s %.3f s, %.3f s of processor time (%.1fx the reference; "
                  "aim: under 1 s)\n",
                  s.name, desc ? "descending" : "ascending", secs, cpu, secs / reference);
    }
  }

  for (const char* text : {"storm 99999", "Artist 42 heart", "zzz qqq"}) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    TRowMatcher m(text, {});
    int hits = 0;
    for (int r = 0; r < ws.RowCount(); ++r) hits += m.Matches(ws, r);
    const double secs = Seconds(std::chrono::steady_clock::now() - t0);
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    std::printf("search \"%s\" (and) over all rows: %.3f s (%.3f s of processor time), %d hits\n",
                text, secs, cpu, hits);
  }
  return 0;
}
