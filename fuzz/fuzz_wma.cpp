// TWMAfile on hostile input.
#include "fuzzfile.h"
#include "tags/wmafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size);
  qln::TWMAfile r;
  // The read result is ignored, so Duration and Title also run after a failed read.
  r.ReadFromFile(path);
  (void)r.Duration(); (void)r.Title();
  return 0;
}
