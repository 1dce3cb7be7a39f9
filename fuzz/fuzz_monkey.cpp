// TMonkey on hostile input.
#include "fuzzfile.h"
#include "tags/monkey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size);
  qln::TMonkey r;
  // The read result is ignored, so the getters, the APE tag's title among them, also run after a
  // failed read.
  r.ReadFromFile(path);
  (void)r.Duration(); (void)r.Ratio(); (void)r.APEtag().Title();
  return 0;
}
