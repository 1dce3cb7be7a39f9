// Shared by the fuzz targets of the tag library: the input as a file in a private
// temporary folder, which is also the program folder (so log writes stay there).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/log.h"
#include "common/paths.h"

namespace qln::fuzz {

inline const std::string& Folder() {
  static const std::string folder = [] {
    // TMPDIR may point at a memory file system, where the flushes of a save cost nothing.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qlnfuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    std::string f = made ? std::string(made) + "/" : std::string("/tmp/");
    SetAppPath(f);
    return f;
  }();
  return folder;
}

// Writes the input to `name` in the folder and returns its path.
inline std::string InputFile(const uint8_t* data, size_t size, const char* name = "input") {
  const std::string path = Folder() + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ClearLog();
  return path;
}

}  // namespace qln::fuzz
