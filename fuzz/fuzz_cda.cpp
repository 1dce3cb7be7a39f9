// TCDAtrack on hostile input: the first 44 bytes are the track file, the rest is the
// program folder's cdplayer.ini.
#include "fuzzfile.h"
#include "tags/cdatrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t head = size < 44 ? size : 44;
  qln::fuzz::InputFile(data + head, size - head, "cdplayer.ini");
  const std::string path = qln::fuzz::InputFile(data, head, "track.cda");
  qln::TCDAtrack r;
  r.ReadFromFile(path);
  (void)r.Duration();
  (void)r.Title();
  return 0;
}
