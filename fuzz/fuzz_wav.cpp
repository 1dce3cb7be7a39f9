// TWAVfile on hostile input.
#include "fuzzfile.h"
#include "tags/wavfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size);
  qln::TWAVfile r;
  // The read result is ignored, so Duration also runs after a failed read.
  r.ReadFromFile(path);
  (void)r.Duration();
  return 0;
}
