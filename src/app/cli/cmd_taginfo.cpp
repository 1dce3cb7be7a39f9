/*
 * Implements the "taginfo" command. For each file it reads the MPEG audio stream, then reads the
 * ID3v2, ID3v1 and APE tags each with its own reader and prints the tags that exist. The exit code
 * is 2 without arguments, and 1 when any file's stream read fails. Tag reads never change the exit
 * code.
 */
#include <cstdio>
#include <iostream>

#include "app/cli/commands.h"
#include "tags/apetag.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/mpegaudio.h"

namespace qln::cli {
namespace {

void Line(const char* name, const std::string& value) {
  if (!value.empty()) std::cout << "  " << name << ": " << value << "\n";
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "Usage: quillon-cli taginfo FILE...\n";
    return 2;
  }
  int rc = 0;
  for (const auto& path : args) {
    // A fresh reader for each file keeps no state from the previous path.
    TMPEGaudio m;
    std::cout << path << "\n";
    // A failed stream read skips the three tag readers for that file too.
    if (!m.ReadFromFile(path)) {
      std::cout << "  cannot be read\n";
      rc = 1;
      continue;
    }
    if (m.Valid()) {
      char dur[64];
      std::snprintf(dur, sizeof dur, "%.3f sec.", m.Duration());
      // The label is VBR only when a VBR header was found; otherwise it prints CBR.
      std::cout << "  " << m.Version() << " " << m.Layer() << ", " << (m.VBR().Found ? "VBR " : "CBR ")
                << m.BitRate() << " kbit/s, " << m.SampleRate() << " hz, " << m.ChannelMode() << ", "
                << dur << ", " << m.Frames() << " frames, encoder " << m.Encoder() << "\n";
    } else {
      std::cout << "  no valid MPEG audio\n";
    }
    // The tags are read on their own as well: an invalid stream clears the stream's copies.
    TID3v2 v2;
    // The read's return value is ignored; Exists alone decides whether anything is printed.
    v2.ReadFromFile(path);
    if (v2.Exists()) {
      std::cout << " ID3v2." << int(v2.VersionID()) << " (" << v2.Size() << " bytes)\n";
      Line("Title", v2.Title());
      Line("Artist", v2.Artist());
      Line("Album", v2.Album());
      Line("Track", v2.Track());
      Line("Year", v2.Year());
      Line("Genre", v2.Genre());
      Line("Comment", v2.Comment());
      Line("Composer", v2.Composer());
      Line("Encoder", v2.Encoder());
      Line("Copyright", v2.Copyright());
      Line("Language", v2.Language());
      Line("Link", v2.Link());
    }
    TID3v1 v1;
    v1.ReadFromFile(path);
    if (v1.Exists()) {
      // VersionID 2 prints as ID3v1.1, and any other value as ID3v1.0.
      std::cout << " ID3v1." << (v1.VersionID() == 2 ? "1" : "0") << "\n";
      Line("Title", v1.Title());
      Line("Artist", v1.Artist());
      Line("Album", v1.Album());
      // Track 0 becomes empty text, so Line leaves out an unset track.
      Line("Track", v1.Track() ? std::to_string(v1.Track()) : std::string());
      Line("Year", v1.Year());
      Line("Genre", v1.Genre());
      Line("Comment", v1.Comment());
    }
    TAPEtag ape;
    ape.ReadFromFile(path);
    if (ape.Exists()) {
      // Integer division, e.g. 2000 prints "2.0".
      std::cout << " APE tag " << ape.Version() / 1000 << ".0 (" << ape.Size() << " bytes)\n";
      Line("Title", ape.Title());
      Line("Artist", ape.Artist());
      Line("Album", ape.Album());
      Line("Track", ape.Track() ? std::to_string(ape.Track()) : std::string());
      Line("Year", ape.Year());
      Line("Genre", ape.Genre());
      Line("Comment", ape.Comment());
      Line("Copyright", ape.Copyright());
    }
  }
  return rc;
}

const TCliCommandRegistrar kTagInfo({
    "taginfo",
    "show the MPEG stream, ID3v1, ID3v2 and APE tags of files",
    "Usage: quillon-cli taginfo FILE...\n\nPrints the MPEG audio stream properties and the "
    "fields of the ID3v2, ID3v1 and APE tags of each file.",
    Run,
});

}  // namespace
}  // namespace qln::cli
