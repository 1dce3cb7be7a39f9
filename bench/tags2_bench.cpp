// Speed of the stream readers and of the Ogg comment rewrite, against references measured
// in the same run: opening a file and reading its first 4 KB (a reader can hardly do less),
// and copying a whole file through the safe writer (a rewrite can hardly do less).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/log.h"
#include "common/safefile.h"
#include "tags/aacfile.h"
#include "tags/flacfile.h"
#include "tags/monkey.h"
#include "tags/oggpage.h"
#include "tags/oggvorbis.h"
#include "tags/twinvq.h"
#include "tags/wavfile.h"
#include "tags/wmafile.h"

using namespace qln;

namespace {

double Seconds(const std::function<void()>& f, int rounds) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// The committed fixtures, found from this source file's place.
std::string Data(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/data/tags2/" + name;
}

// An Ogg Vorbis stream of about `bytes` bytes: header pages, then audio pages of 4 KB.
std::string BigOgg(size_t bytes) {
  std::string ident("\x01vorbis\0\0\0\0\x02\x44\xAC\0\0\0\0\0\0\0\xF4\x01\0\0\0\0\0\xB8\x01", 30);
  std::string comment("\x03vorbis\x01\0\0\0v\x01\0\0\0\x07\0\0\0TITLE=t\x01", 28);
  std::string setup("\x05vorbis");
  setup.resize(3000, 's');
  std::string out;
  for (auto& p : OggPaginate({ident}, 7, 0, 0, OggFirstPage)) out += p;
  for (auto& p : OggPaginate({comment, setup}, 7, 1, 0)) out += p;
  uint32_t seq = 2;
  std::string audio(4000, 'a');
  for (uint64_t g = 1024; out.size() < bytes; g += 1024)
    out += OggPaginate({audio}, 7, seq++, g)[0];
  return out;
}

}  // namespace

int main() {
  char dirTemplate[] = "/tmp/qlnbench-XXXXXX";
  const std::string dir = std::string(::mkdtemp(dirTemplate)) + "/";

  // ---- readers ----
  const int rounds = 2000;
  const double reference = Seconds([] {
    TReadFile f(Data("flac_tags.flac"));
    char buf[4096];
    f.ReadAt(0, buf, sizeof buf);
  }, rounds);
  std::printf("reference: open + read 4 KB              %8.2f us\n", reference * 1e6);
  struct TReader {
    const char* name;
    std::function<void()> run;
  } readers[] = {
      {"TOggVorbis  ogg_stereo.ogg", [] { TOggVorbis o; o.ReadFromFile(Data("ogg_stereo.ogg")); }},
      {"TOggVorbis  ogg_cover.ogg (100 KB)", [] { TOggVorbis o; o.ReadFromFile(Data("ogg_cover.ogg")); }},
      {"TFLACfile   flac_tags.flac", [] { TFLACfile f; f.ReadFromFile(Data("flac_tags.flac")); }},
      {"TFLACfile   flac_picture.flac", [] { TFLACfile f; f.ReadFromFile(Data("flac_picture.flac")); }},
      {"TWMAfile    wma_tags.wma", [] { TWMAfile w; w.ReadFromFile(Data("wma_tags.wma")); }},
      {"TMonkey     ape_tagged.ape", [] { TMonkey m; m.ReadFromFile(Data("ape_tagged.ape")); }},
      {"TAACfile    aac_plain.aac (VBR walk)", [] { TAACfile a; a.ReadFromFile(Data("aac_plain.aac")); }},
      {"TTwinVQ     vqf_stereo.vqf", [] { TTwinVQ v; v.ReadFromFile(Data("vqf_stereo.vqf")); }},
      {"TWAVfile    wav_st44.wav", [] { TWAVfile w; w.ReadFromFile(Data("wav_st44.wav")); }},
  };
  for (const auto& r : readers) {
    const double t = Seconds(r.run, rounds);
    std::printf("%-40s %8.2f us  ratio %.2f\n", r.name, t * 1e6, t / reference);
  }

  // ---- Ogg rewrite of a 32 MB file ----
  const std::string big = BigOgg(32u << 20);
  const std::string path = dir + "big.ogg";
  auto reset = [&] {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);
  };
  reset();
  const double copy = Seconds([&] {
    TReadFile in(path);
    TSafeFileWriter w(path);
    w.Open();
    w.CopyFrom(in, 0, in.Size());
    w.Commit();
  }, 5);
  std::printf("reference: safe copy of a 32 MB file     %8.2f ms\n", copy * 1e3);
  // Each save on a fresh copy of the file; only the read and the save are timed.
  auto timedSave = [&](const std::function<void(TOggVorbis&)>& edit) {
    double total = 0;
    for (int i = 0; i < 5; ++i) {
      reset();
      const auto t0 = std::chrono::steady_clock::now();
      TOggVorbis o;
      o.ReadFromFile(path);
      edit(o);
      if (!o.SaveTag(path)) std::printf("save failed: %s\n", LogEntries().front().message.c_str());
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / 5;
  };
  const double same = timedSave([](TOggVorbis& o) { o.SetTitle("a new title"); });
  // Four more pages: every later page is renumbered and gets a new checksum.
  const double grown = timedSave([](TOggVorbis& o) { o.SetComment(std::string(200000, 'c')); });
  std::printf("SaveTag, same page count                 %8.2f ms  ratio %.2f\n", same * 1e3, same / copy);
  std::printf("SaveTag, pages added and renumbered      %8.2f ms  ratio %.2f\n", grown * 1e3, grown / copy);
  std::remove(path.c_str());
  ::rmdir(dir.c_str());
  return 0;
}
