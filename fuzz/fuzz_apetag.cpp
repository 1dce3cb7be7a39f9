// APE tag reader and writer on hostile input: a save must read back with the
// texts saved and keep an ID3v1 tag after it.
#include <cstdlib>
#include <cstring>

#include "fuzzfile.h"
#include "tags/apetag.h"
#include "tags/id3v1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size, "input.mpc");
  qln::TAPEtag tag;
  if (!tag.ReadFromFile(path)) return 0;
  qln::TID3v1 v1;
  v1.ReadFromFile(path);
  tag.SetTitle(size % 2 ? "Ünïcode" : "plain");
  tag.SetTrack(static_cast<uint8_t>(size));
  if (size % 3 == 0) tag.SetAlbum("");
  if (!tag.SaveToFile(path)) return 0;
  qln::TAPEtag again;
  if (!again.ReadFromFile(path)) std::abort();
  if (again.Title() != tag.Title() || again.Track() != tag.Track() || again.Album() != tag.Album() ||
      again.Artist() != tag.Artist() || again.Comment() != tag.Comment() ||
      again.Copyright() != tag.Copyright() || again.Genre() != tag.Genre() || again.Year() != tag.Year())
    std::abort();
  qln::TID3v1 v1After;
  v1After.ReadFromFile(path);
  if (v1.Exists() != v1After.Exists() || v1.Title() != v1After.Title()) std::abort();
  if (!again.RemoveFromFile(path)) std::abort();
  return 0;
}
