// M3U playlists with arbitrary lines: every entry found must be an existing file.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/system.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process and makes a.mp3 and rock/b.mp3 as empty regular files in the private
  // folder, so that playlist lines naming them give entries the check below accepts.
  static const bool once = [] {
    const std::string f = qln::fuzz::Folder();
    ::mkdir((f + "rock").c_str(), 0755);
    for (const char* name : {"a.mp3", "rock/b.mp3"})
      if (FILE* file = std::fopen((f + name).c_str(), "wb")) std::fclose(file);
    return true;
  }();
  (void)once;
  const std::string playlist = qln::fuzz::InputFile(data, size, "list.m3u");
  std::vector<std::string> list;
  qln::ReadM3uFileList(playlist, list);
  for (const std::string& entry : list) {
    struct stat st {};
    // Any entry that does not stat as a regular file fails the target.
    if (::stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) __builtin_trap();
  }
  return 0;
}
