// TFLACfile on hostile input.
#include "fuzzfile.h"
#include "tags/flacfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size);
  qln::TFLACfile r;
  // The read result is ignored, so the getters below also run on whatever a failed read leaves.
  r.ReadFromFile(path);
  (void)r.Duration(); (void)r.Ratio(); (void)r.Title(); (void)r.VorbisComment().Count();
  return 0;
}
