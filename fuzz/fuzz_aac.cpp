// TAACfile on hostile input.
#include "fuzzfile.h"
#include "tags/aacfile.h"

// Writes the fuzzer bytes to a file, since TAACfile reads from a path, then queries the results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size);
  qln::TAACfile r;
  r.ReadFromFile(path);
  (void)r.Duration(); (void)r.Valid(); (void)r.ID3v2().Title();
  return 0;
}
