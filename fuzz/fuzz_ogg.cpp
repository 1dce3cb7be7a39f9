// Ogg Vorbis reader and comment rewrite on hostile input.
#include <cstdlib>

#include "fuzzfile.h"
#include "tags/oggvorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size, "input.ogg");
  qln::TOggVorbis ogg;
  if (!ogg.ReadFromFile(path)) return 0;
  (void)ogg.Duration();
  (void)ogg.BitRate();
  (void)ogg.Valid();
  const std::string title = "fuzz title";
  ogg.SetTitle(title);
  ogg.SetComment(std::string(size % 3 == 0 ? 70000 : 10, 'c'));
  if (ogg.SaveTag(path)) {
    // What was saved must read back.
    qln::TOggVorbis again;
    if (!again.ReadFromFile(path) || again.Title() != title) std::abort();
    if (!again.ClearTag(path)) std::abort();
  }
  return 0;
}
