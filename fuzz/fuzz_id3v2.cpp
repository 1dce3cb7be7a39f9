// ID3v2 reader and writer on hostile input: a save must read back with the
// texts saved, and the bytes after the old tag must follow the new one unchanged.
#include <cstdlib>
#include <cstring>

#include "fuzzfile.h"
#include "tags/id3v2.h"

namespace {
std::string ReadAll(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size, "input.mp3");
  qln::TID3v2 tag;
  if (!tag.ReadFromFile(path)) return 0;
  const size_t oldSize = static_cast<size_t>(tag.Size());
  const std::string rest = std::string(reinterpret_cast<const char*>(data), size).substr(
      tag.Exists() ? oldSize : 0);
  tag.SetTitle(size % 2 ? "Новый" : "plain");
  tag.SetComment(tag.Comment() + " c");
  if (size % 5 == 0) tag.SetArtist("");
  if (!tag.SaveToFile(path)) return 0;
  qln::TID3v2 again;
  if (!again.ReadFromFile(path) || !again.Exists() || again.VersionID() != 3) std::abort();
  if (again.Title() != tag.Title() || again.Comment() != tag.Comment() ||
      again.Artist() != tag.Artist() || again.Album() != tag.Album() ||
      again.Year() != tag.Year() || again.Genre() != tag.Genre() || again.Link() != tag.Link())
    std::abort();
  const std::string now = ReadAll(path);
  if (now.size() < static_cast<size_t>(again.Size()) || now.substr(again.Size()) != rest) std::abort();
  if (!again.RemoveFromFile(path)) std::abort();
  return 0;
}
