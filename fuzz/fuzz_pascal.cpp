// The script compiler on arbitrary source; what compiles runs with a step, call
// depth and memory bound. Neither may crash or hang.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripting/pas_engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // scripts may create or delete files: let them do it in a scratch folder
  char dir[] = "/tmp/fuzz_pascal_XXXXXX";
  if (mkdtemp(dir) && chdir(dir) == 0) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string source(reinterpret_cast<const char*>(data), size);
  qln::pas::TEngine engine;
  engine.SetOutput([](const std::string&) {});
  engine.SetStepLimit(200000);
  engine.SetMaxCallDepth(500);
  engine.SetMemoryLimit(int64_t(32) << 20);
  engine.SetIncludeReader([](const std::string& name, std::string& text) {
    if (name != "inc.inc") return false;
    text = "const IncConst = 1;\n";
    return true;
  });
  if (!engine.Compile(source)) {
    for (const auto& m : engine.Messages()) (void)m.ToString();
    return 0;
  }
  if (!engine.Run()) (void)engine.LastError().ToString();
  return 0;
}
