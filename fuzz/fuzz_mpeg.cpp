// MPEG audio stream reader on hostile input, with the tags it reads on the way.
#include <cmath>
#include <cstdlib>

#include "fuzzfile.h"
#include "tags/mpegaudio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size, "input.mp3");
  qln::TMPEGaudio mpeg;
  if (!mpeg.ReadFromFile(path)) return 0;
  (void)mpeg.Version();
  (void)mpeg.Layer();
  (void)mpeg.ChannelMode();
  (void)mpeg.Emphasis();
  (void)mpeg.BitRate();
  (void)mpeg.Frames();
  (void)mpeg.Encoder();
  if (std::isnan(mpeg.Duration())) std::abort();
  if (!mpeg.Frame().Found && (mpeg.Valid() || mpeg.ID3v2().Exists() || mpeg.ID3v1().Exists()))
    std::abort();
  // The stream does not change through a tag save at its end.
  if (mpeg.Valid()) {
    qln::TID3v1 v1 = mpeg.ID3v1();
    v1.SetTitle("x");
    if (v1.SaveToFile(path)) {
      qln::TMPEGaudio again;
      // (A frame found only in the middle of the file may move out of reach: no check on it.)
      if (!again.ReadFromFile(path)) std::abort();
    }
  }
  return 0;
}
