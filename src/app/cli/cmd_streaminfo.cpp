/*
 * Implements the "streaminfo" command. For each argument it picks a reader by the upper-cased file
 * extension, prints that reader's stream properties and the format's own tag fields, and adds a
 * note for files it cannot handle. Each Show function makes its reader object and calls
 * ReadFromFile; a false return makes Run print "cannot be read". ShowMonkey never returns false,
 * and readers with a header check print a note and return true for an invalid header. Run returns
 * 2 without arguments, 1 when any file was of an unknown type or unreadable, and 0 otherwise. The
 * command is registered through a static TCliCommandRegistrar.
 */
#include <cstdio>
#include <iostream>
#include <string>

#include "app/cli/commands.h"
#include "tags/aacfile.h"
#include "tags/cdatrack.h"
#include "tags/flacfile.h"
#include "tags/monkey.h"
#include "tags/oggvorbis.h"
#include "tags/twinvq.h"
#include "tags/wavfile.h"
#include "tags/wmafile.h"

namespace qln::cli {
namespace {

// Skips empty text, so tag fields that are absent leave no line in the output.
void Line(const char* name, const std::string& value) {
  if (!value.empty()) std::cout << "  " << name << ": " << value << "\n";
}
// Numeric overload: a value of 0 is skipped the same way, so a real zero cannot be printed through
// it.
void Line(const char* name, long long value) {
  if (value) std::cout << "  " << name << ": " << value << "\n";
}
// Three decimals and a unit, e.g. 3.5 gives "3.500 sec.".
std::string Seconds(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f sec.", d);
  return buf;
}

// Only '/' counts as a separator, and a dot before the last slash belongs to a folder name. For
// example, "/music/a.b/track" gives "" and "x/Song.flac" gives "FLAC".
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot + 1);
  // Only ASCII a–z move by 32 to A–Z and other bytes stay as they are, so Run can compare with
  // upper-case literals only.
  for (char& c : e)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return e;
}

bool ShowOgg(const std::string& path) {
  TOggVorbis o;
  // For Ogg, a failed read is the only case that returns false.
  if (!o.ReadFromFile(path)) return false;
  std::cout << "  Ogg Vorbis, " << o.ChannelMode() << " (" << int(o.ChannelModeID()) << " ch), "
            << o.SampleRate() << " hz, " << o.BitRate() << " kbit/s (nominal " << o.BitRateNominal()
            << "), " << Seconds(o.Duration()) << ", " << o.Samples() << " samples"
            << (o.Valid() ? "" : ", not valid") << "\n";
  // The ID3v2 size line appears only when the reader found such a tag.
  if (o.ID3v2()) std::cout << "  ID3v2 tag in front: " << o.ID3v2Size() << " bytes\n";
  std::cout << " Vorbis comment (" << o.VorbisComment().Count() << " comments)\n";
  Line("Vendor", o.Vendor());
  Line("Title", o.Title());
  Line("Artist", o.Artist());
  Line("Album", o.Album());
  Line("Track", o.Track());
  Line("Date", o.Date());
  Line("Genre", o.Genre());
  Line("Comment", o.Comment());
  return true;
}

bool ShowFlac(const std::string& path) {
  TFLACfile f;
  const bool ok = f.ReadFromFile(path);
  // The stream is still shown when the read fails but the header is valid. The output labels that
  // case as a damaged comment block.
  if (!ok && !f.Valid()) return false;
  char ratio[32];
  // Two decimals and a percent sign, e.g. a ratio of 57.128 prints "57.13%".
  std::snprintf(ratio, sizeof ratio, "%.2f%%", f.Ratio());
  std::cout << "  FLAC, " << int(f.Channels()) << " ch, " << f.SampleRate() << " hz, "
            << int(f.BitsPerSample()) << " bit, " << Seconds(f.Duration()) << ", " << f.Samples()
            << " samples, ratio " << ratio << (f.Valid() ? "" : ", not valid")
            << (ok ? "" : ", damaged comment block") << "\n";
  if (f.ID3v2Size()) std::cout << "  ID3v2 tag in front: " << f.ID3v2Size() << " bytes\n";
  std::cout << " Vorbis comment (" << f.VorbisComment().Count() << " comments)\n";
  Line("Vendor", f.Vendor());
  Line("Title", f.Title());
  Line("Artist", f.Artist());
  Line("Album", f.Album());
  Line("Track", f.TrackString());
  Line("Date", f.Date());
  Line("Genre", f.Genre());
  Line("Comment", f.Comment());
  Line("Composer", f.Composer());
  Line("Copyright", f.Copyright());
  Line("Encoder", f.Encoder());
  return true;
}

bool ShowWma(const std::string& path) {
  TWMAfile w;
  if (!w.ReadFromFile(path)) return false;
  // A readable file without a valid WMA header still counts as success for Run; only this note is
  // printed.
  if (!w.Valid()) {
    std::cout << "  no valid WMA header\n";
    return true;
  }
  std::cout << "  WMA, " << w.ChannelMode() << ", " << w.SampleRate() << " hz, " << w.BitRate()
            << " kbit/s, " << Seconds(w.Duration()) << "\n";
  Line("Title", w.Title());
  Line("Artist", w.Artist());
  Line("Album", w.Album());
  Line("Track", w.Track());
  Line("Year", w.Year());
  Line("Genre", w.Genre());
  Line("Comment", w.Comment());
  return true;
}

bool ShowMonkey(const std::string& path) {
  TMonkey m;
  // The read result only chooses between the stream line and the note. Both tags are looked at
  // either way, and the function returns true, so an APE/MPC file is never reported as unreadable.
  const bool valid = m.ReadFromFile(path);
  if (valid) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f%%", m.Ratio());
    std::cout << "  Monkey's Audio " << m.Version() << ", " << m.Channels() << " ch, "
              << m.SampleRate() << " hz, " << m.Bits() << " bit, " << Seconds(m.Duration()) << ", "
              << m.TotalSamples() << " samples, " << m.CompressionModeStr() << ", ratio " << ratio
              << "\n";
  } else {
    std::cout << "  no Monkey's Audio header\n";
  }
  if (m.APEtag().Exists()) {
    // Integer division of the version number, e.g. 2000 prints "2.0" and 1000 prints "1.0"; any
    // remainder is dropped.
    std::cout << " APE tag " << m.APEtag().Version() / 1000 << ".0\n";
    Line("Title", m.APEtag().Title());
    Line("Artist", m.APEtag().Artist());
    Line("Album", m.APEtag().Album());
    Line("Track", m.APEtag().Track());
    Line("Year", m.APEtag().Year());
    Line("Genre", m.APEtag().Genre());
    Line("Comment", m.APEtag().Comment());
  }
  if (m.ID3v2().Exists()) {
    std::cout << " ID3v2 tag (" << m.ID3v2().Size() << " bytes)\n";
    Line("Title", m.ID3v2().Title());
    Line("Artist", m.ID3v2().Artist());
  }
  return true;
}

bool ShowAac(const std::string& path) {
  TAACfile a;
  if (!a.ReadFromFile(path)) return false;
  // With integer division, adding 500 before dividing by 1000 rounds to the nearest kbit/s, e.g.
  // 127600 prints 128.
  std::cout << "  " << a.HeaderType() << " " << a.MPEGVersion() << " " << a.Profile() << ", "
            << int(a.Channels()) << " ch, " << a.SampleRate() << " hz, " << a.BitRateType() << " "
            << (a.BitRate() + 500) / 1000 << " kbit/s, " << Seconds(a.Duration()) << ", "
            << a.TotalFrames() << " frames" << (a.Valid() ? "" : ", not valid") << "\n";
  if (a.ID3v2().Exists()) {
    std::cout << " ID3v2 tag (" << a.ID3v2().Size() << " bytes)\n";
    Line("Title", a.ID3v2().Title());
    Line("Artist", a.ID3v2().Artist());
    Line("Album", a.ID3v2().Album());
    Line("Track", a.ID3v2().Track());
    Line("Year", a.ID3v2().Year());
  }
  return true;
}

bool ShowTwinVQ(const std::string& path) {
  TTwinVQ v;
  if (!v.ReadFromFile(path)) return false;
  // The same pattern as WMA: an invalid header gives a note, not a failure.
  if (!v.Valid()) {
    std::cout << "  no TwinVQ header\n";
    return true;
  }
  std::cout << "  TwinVQ, " << v.ChannelMode() << ", " << v.SampleRate() << " hz, " << v.BitRate()
            << " kbit/s, " << Seconds(v.Duration()) << "\n";
  Line("Title", v.Title());
  Line("Author", v.Author());
  Line("Album", v.Album());
  Line("Comment", v.Comment());
  Line("Copyright", v.Copyright());
  Line("Original file", v.OriginalFile());
  return true;
}

bool ShowWav(const std::string& path) {
  TWAVfile w;
  if (!w.ReadFromFile(path)) return false;
  // WAV shows only the stream line; no tag fields are read for it.
  if (!w.Valid()) {
    std::cout << "  no PCM WAV header\n";
    return true;
  }
  std::cout << "  WAV, " << int(w.Channels()) << " ch, " << w.SampleRate() << " hz, "
            << int(w.BitsPerSample()) << " bit, " << Seconds(w.Duration()) << "\n";
  return true;
}

bool ShowCda(const std::string& path) {
  TCDAtrack t;
  if (!t.ReadFromFile(path)) return false;
  if (!t.Valid()) {
    std::cout << "  not a CD audio track file\n";
    return true;
  }
  // The track number and duration come from the reader; the text fields follow only for a valid
  // track.
  std::cout << "  CD audio track " << t.Track() << ", " << Seconds(t.Duration()) << "\n";
  Line("Title", t.Title());
  Line("Artist", t.Artist());
  Line("Album", t.Album());
  Line("Year", t.Year());
  Line("Genre", t.Genre());
  return true;
}

// For example, with {"a.ogg", "b.txt"}, a.ogg is shown and b.txt gets the unknown-type note. The
// loop goes on, and the exit code is 1 even though a.ogg succeeded.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "Usage: quillon-cli streaminfo FILE...\n";
    return 2;
  }
  int rc = 0;
  for (const auto& path : args) {
    // The path is echoed first, so every note below it is indented under its file.
    std::cout << path << "\n";
    const std::string e = Extension(path);
    // Every branch except the unknown-type one sets ok, and that branch continues before ok is
    // read.
    bool ok;
    // Several extensions share a reader: FLA with FLAC, ASF with WMA, and MPC with APE.
    if (e == "OGG") ok = ShowOgg(path);
    else if (e == "FLAC" || e == "FLA") ok = ShowFlac(path);
    else if (e == "WMA" || e == "ASF") ok = ShowWma(path);
    else if (e == "APE" || e == "MPC") ok = ShowMonkey(path);
    else if (e == "AAC") ok = ShowAac(path);
    else if (e == "VQF") ok = ShowTwinVQ(path);
    else if (e == "WAV") ok = ShowWav(path);
    else if (e == "CDA") ok = ShowCda(path);
    else {
      std::cout << "  not a type this command reads\n";
      rc = 1;
      continue;
    }
    if (!ok) {
      std::cout << "  cannot be read\n";
      rc = 1;
    }
  }
  return rc;
}

// The registrar's constructor runs during static initialization and appends this entry to
// CliCommands(), so main finds "streaminfo" by name.
const TCliCommandRegistrar kStreamInfo({
    "streaminfo",
    "show the stream and file tag of OGG, FLAC, WMA/ASF, APE/MPC, AAC, VQF, WAV and CDA files",
    "Usage: quillon-cli streaminfo FILE...\n\nPrints the stream properties and the format's own "
    "tag of each file, chosen by its extension: Ogg Vorbis and FLAC (Vorbis comment), WMA and "
    "ASF (header attributes), Monkey's Audio and Musepack (APE and ID3v2 tags), AAC (ADIF or "
    "ADTS, with its ID3v2 tag), TwinVQ, WAV and CD audio tracks (texts from cdplayer.ini in the "
    "program folder).",
    Run,
});

}  // namespace
}  // namespace qln::cli
