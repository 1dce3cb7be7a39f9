// TXMLConfig on arbitrary files: loading, reading, listing, writing and saving
// must never crash, and whatever it saves must load again with the same keys.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/xmlconfig.h"

namespace {
std::string TempFile(const char* name) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz_xmlconfig-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder + "/" + name;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = TempFile("data.xml");
  const std::string saved = TempFile("saved.xml");
  WriteBytes(path, data, size);
  std::vector<std::string> keys;
  std::string out;
  try {
    qln::TXMLConfig config(path);
    config.ListKeys("", keys);
    for (const std::string& k : keys) config.ReadValue(k, "");
    // A key made of the input's first bytes, whatever they are.
    std::string key(reinterpret_cast<const char*>(data), size < 24 ? size : 24);
    config.ReadValue(key, "d");
    config.WriteValue(key, key);
    config.WriteValue("fuzz.0.a", "<&\"'>\n\t");
    std::vector<std::string> none;
    config.ListKeys(key, none);
    out = config.SaveToString();
    config.Modified = false;
  } catch (const qln::EXMLConfigError&) {
    return 0;
  }
  // What we save loads again and lists at least the keys it had.
  WriteBytes(saved, reinterpret_cast<const uint8_t*>(out.data()), out.size());
  qln::TXMLConfig again(saved);  // throws (and so fails) when the output is not well-formed
  std::vector<std::string> after;
  again.ListKeys("", after);
  if (after.size() < keys.size()) std::abort();
  if (again.ReadValue("fuzz.i_0.a", "") != "<&\"'>\n\t") std::abort();
  again.Modified = false;
  return 0;
}
