// ID3v1 reader and writer on hostile input: whatever is saved must read back.
#include <cstdlib>

#include "fuzzfile.h"
#include "tags/id3v1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size, "input.mp3");
  qln::TID3v1 tag;
  if (!tag.ReadFromFile(path)) return 0;
  (void)tag.Genre();
  // Texts read from the file go back through the setters, as the tag editor does.
  const std::string title = tag.Title();
  tag.SetTitle(title);
  tag.SetComment(tag.Comment() + "ü");
  if (tag.SaveToFile(path)) {
    qln::TID3v1 again;
    if (!again.ReadFromFile(path) || !again.Exists() || again.Track() != tag.Track() ||
        again.GenreID() != tag.GenreID())
      std::abort();
    if (!again.RemoveFromFile(path)) std::abort();
  }
  return 0;
}
