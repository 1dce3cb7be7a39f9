#include "workspace/filereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "common/language.h"
#include "tags/aacfile.h"
#include "tags/apetag.h"
#include "tags/cdatrack.h"
#include "tags/flacfile.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/monkey.h"
#include "tags/mpegaudio.h"
#include "tags/oggvorbis.h"
#include "tags/twinvq.h"
#include "tags/wmafile.h"
#include "common/helpers.h"
#include "workspace/wshelpers.h"

namespace qln {

namespace {

// The values a reader fills; they start as for a file without tags or stream.
struct TReadValues {
  std::string artist, title, genre, album, track, year, comment, copyright, composer, encoder;
  int64_t length = 0;
  std::string bitrate;
  int displayedTag = 176;
};

int64_t Millis(double seconds) {
  const double ms = std::trunc(seconds * 1000);
  return ms > 0 && ms < 9.2e18 ? static_cast<int64_t>(ms) : 0;
}

// channels x bits x rate / 1000, rounded to the nearest (ties to even).
std::string RateText(double channels, double bits, double rate) {
  return std::to_string(static_cast<int64_t>(std::nearbyint(channels * bits * rate / 1000)));
}

void ID3v1Values(const TID3v1& t, TReadValues& v) {
  v.artist = t.Artist();
  v.title = t.Title();
  v.genre = t.Genre();
  v.album = t.Album();
  v.track = std::to_string(t.Track());
  v.year = t.Year();
  v.comment = t.Comment();
  v.copyright.clear();
  v.composer.clear();
  v.encoder.clear();
  v.displayedTag = 80;
}

void ID3v2Values(const TID3v2& t, TReadValues& v) {
  v.artist = t.Artist();
  v.title = t.Title();
  v.genre = t.Genre();
  v.album = t.Album();
  v.track = t.Track();
  v.year = t.Year();
  v.comment = t.Comment();
  v.copyright = t.Copyright();
  v.composer = t.Composer();
  v.encoder = t.Encoder();
  v.displayedTag = 81;
}

// Readers per type. Each fills `v` by the rules of its format and leaves the start
// values when it cannot read the file.

// The stream reader reads the ID3v2 and ID3v1 tags through its one open of the
// file; the ID3v1 values count only when there is no ID3v2 tag. A file without a
// valid stream keeps no tags in the stream reader: they are read on their own then.
void ReadMpeg(const std::string& path, TReadValues& v) {
  TMPEGaudio mpeg(false);
  mpeg.ReadFromFile(path);
  if (mpeg.Valid()) {
    if (mpeg.ID3v2().Exists()) ID3v2Values(mpeg.ID3v2(), v);
    else if (mpeg.ID3v1().Exists()) ID3v1Values(mpeg.ID3v1(), v);
  } else {
    TID3v2 id3v2;
    TID3v1 id3v1;
    if (id3v2.ReadFromFile(path) && id3v2.Exists()) ID3v2Values(id3v2, v);
    else if (id3v1.ReadFromFile(path) && id3v1.Exists()) ID3v1Values(id3v1, v);
  }
  v.length = Millis(mpeg.Duration());
  v.bitrate = std::to_string(mpeg.BitRate());
}
// Monkey's Audio and Musepack: the tags count whatever the stream read gave
// (Musepack streams are not Monkey's Audio, their tags are still shown).
void ReadMonkey(const std::string& path, TReadValues& v) {
  TMonkey ape;
  const bool ok = ape.ReadFromFile(path);
  if (ape.APEtag().Exists()) {
    const TAPEtag& t = ape.APEtag();
    v.title = t.Title();
    v.artist = t.Artist();
    v.album = t.Album();
    v.track = std::to_string(t.Track());
    v.year = t.Year();
    v.genre = t.Genre();
    v.comment = t.Comment();
    v.copyright = t.Copyright();
    v.displayedTag = 174;
  } else if (ape.ID3v2().Exists()) {
    ID3v2Values(ape.ID3v2(), v);
  } else if (ape.ID3v1().Exists()) {
    ID3v1Values(ape.ID3v1(), v);
  }
  if (ok && ape.Valid()) {
    v.length = Millis(ape.Duration());
    v.bitrate = RateText(ape.Channels(), ape.Bits(), ape.SampleRate());
  }
}

void ReadTwinVQ(const std::string& path, TReadValues& v) {
  TTwinVQ vqf;
  if (!vqf.ReadFromFile(path) || !vqf.Valid()) return;
  v.title = vqf.Title();
  v.artist = vqf.Author();
  v.album = vqf.Album();
  v.comment = vqf.Comment();
  v.copyright = vqf.Copyright();
  v.track.assign(1, '0');  // (assign: GCC 12 warns falsely on = "0" here)
  v.year.assign(1, '0');
  v.length = Millis(vqf.Duration());
  v.bitrate = std::to_string(vqf.BitRate());
  v.displayedTag = 174;
}

void ReadAac(const std::string& path, TReadValues& v) {
  TAACfile aac;
  if (!aac.ReadFromFile(path) || !aac.Valid()) return;
  if (aac.ID3v2().Exists()) ID3v2Values(aac.ID3v2(), v);
  v.length = Millis(aac.Duration());
  v.bitrate = std::to_string(static_cast<int64_t>(std::nearbyint(aac.BitRate() / 1000.0)));
}

void ReadCda(const std::string& path, TReadValues& v) {
  TCDAtrack cda;
  if (!cda.ReadFromFile(path) || !cda.Valid()) return;
  v.title = cda.Title();
  v.artist = cda.Artist();
  v.album = cda.Album();
  v.track = std::to_string(cda.Track());
  v.year = cda.Year();
  v.genre = cda.Genre();
  v.length = Millis(cda.Duration());
  v.bitrate = std::to_string(1411);
  v.displayedTag = 174;
}

void ReadOgg(const std::string& path, TReadValues& v) {
  TOggVorbis ogg;
  if (!ogg.ReadFromFile(path) || !ogg.Valid()) return;
  v.title = ogg.Title();
  v.artist = ogg.Artist();
  v.album = ogg.Album();
  v.track = std::to_string(ogg.Track());
  v.year = ogg.Date();
  v.genre = ogg.Genre();
  v.comment = ogg.Comment();
  v.length = Millis(ogg.Duration());
  v.bitrate = std::to_string(ogg.BitRate());
  v.displayedTag = 174;
}

void ReadWma(const std::string& path, TReadValues& v) {
  TWMAfile wma;
  if (!wma.ReadFromFile(path) || !wma.Valid()) return;
  v.title = wma.Title();
  v.artist = wma.Artist();
  v.album = wma.Album();
  v.track = std::to_string(wma.Track());
  v.year = wma.Year();
  v.genre = wma.Genre();
  v.comment = wma.Comment();
  v.length = Millis(wma.Duration());
  v.bitrate = std::to_string(wma.BitRate());
  v.displayedTag = 174;
}

// FLAC rows show the Vorbis comment as the file's own tag, as Ogg rows do; a file
// without comments falls back to an ID3v2, then an ID3v1 tag.
void ReadFlac(const std::string& path, TReadValues& v) {
  TFLACfile flac;
  if (!flac.ReadFromFile(path) || !flac.Valid()) return;
  if (flac.Exists()) {
    v.title = flac.Title();
    v.artist = flac.Artist();
    v.album = flac.Album();
    v.track = std::to_string(flac.Track());
    v.year = flac.Date();
    v.genre = flac.Genre();
    v.comment = flac.Comment();
    v.displayedTag = 174;
  } else {
    TID3v2 id3v2;
    TID3v1 id3v1;
    if (id3v2.ReadFromFile(path) && id3v2.Exists()) ID3v2Values(id3v2, v);
    else if (id3v1.ReadFromFile(path) && id3v1.Exists()) ID3v1Values(id3v1, v);
  }
  v.length = Millis(flac.Duration());
  v.bitrate = RateText(flac.Channels(), flac.BitsPerSample(), flac.SampleRate());
}

}  // namespace

namespace {

// stat() of a file through a handle of its folder, kept open while the files
// come from the same folder (as a scan delivers them): the path is then walked
// once per folder instead of once per file. One handle per thread.
class TFolderStat {
 public:
  ~TFolderStat() {
    if (fd_ >= 0) close(fd_);
  }
  bool Stat(const std::string& path, struct stat& st) {
    const std::string_view folder = ws::ExtractFilePath(path);
    if (folder.empty()) return stat(path.c_str(), &st) == 0;
    if (fd_ < 0 || folder != folder_) {
      if (fd_ >= 0) close(fd_);
      folder_.assign(folder);
      fd_ = open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ < 0) return stat(path.c_str(), &st) == 0;
    return fstatat(fd_, path.c_str() + folder.size(), &st, 0) == 0;
  }

 private:
  std::string folder_;
  int fd_ = -1;
};

}  // namespace

int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ReadRowValues(const std::string& path, TRowValues& out) {
  const std::string type = qln::CutExtension(path);
  if (!qln::IsTypeInList(path, qln::MediaTypes)) return false;

  TReadValues v;
  if (type == "MP1" || type == "MP2" || type == "MP3") ReadMpeg(path, v);
  else if (type == "OGG") ReadOgg(path, v);
  else if (type == "WMA" || type == "ASF") ReadWma(path, v);
  else if (type == "APE" || type == "MPC") ReadMonkey(path, v);
  else if (type == "VQF") ReadTwinVQ(path, v);
  else if (type == "AAC") ReadAac(path, v);
  else if (type == "FLAC") ReadFlac(path, v);
  else if (type == "CDA") ReadCda(path, v);

  thread_local TFolderStat folderStat;
  struct stat st;
  const bool found = folderStat.Stat(path, st);

  auto& f = out.field;
  f[fiFilename] = std::string(ws::ExtractFileName(path));
  f[fiArtist] = std::move(v.artist);
  f[fiTitle] = std::move(v.title);
  f[fiLength] = std::to_string(v.length);
  if (type == "CDA")
    f[fiFilesize] = std::to_string(static_cast<int64_t>(std::trunc(v.length * 1411.2 / 8)));
  else
    f[fiFilesize] = std::to_string(found ? static_cast<int64_t>(st.st_size) : -1);
  f[fiBitrate] = std::move(v.bitrate);
  f[fiFiletype] = type;
  f[fiGenre] = std::move(v.genre);
  // A file that vanished has no time: the date stays empty.
  out.fileTime.reset();
  if (found) {
    out.fileTime = static_cast<int64_t>(st.st_mtime);
    f[fiFiledate] = ws::FileDateText(st.st_mtime);
  } else {
    f[fiFiledate].clear();
  }
  f[fiAlbum] = std::move(v.album);
  f[fiTrack] = std::move(v.track);
  f[fiYear] = std::move(v.year);
  if (found) {
    f[fiVolume] = ws::VolumeLabelOf(st.st_dev, path);
  } else {
    // A vanished file still names its file system: the one of its folder, else the root's.
    struct stat dir;
    const std::string folder(ws::ExtractFilePath(path));
    if (stat(folder.c_str(), &dir) == 0) f[fiVolume] = ws::VolumeLabelOf(dir.st_dev, folder);
    else if (stat("/", &dir) == 0) f[fiVolume] = ws::VolumeLabelOf(dir.st_dev, "/");
  }
  f[fiPath] = std::string(ws::ExtractFilePath(path));
  f[fiComment] = std::move(v.comment);
  f[fiCopyright] = std::move(v.copyright);
  f[fiComposer] = std::move(v.composer);
  f[fiEncoder] = std::move(v.encoder);
  f[fiDisplayedTag] = LanguageText(v.displayedTag);
  f[fiFileOwner] = found ? ws::OwnerText(st.st_uid, path) : std::string("\\");
  return true;
}

void ReadFileIntoRow(TWorkspace& ws, const std::string& path, int position) {
  TRowValues values;
  if (ReadRowValues(path, values)) ws.InsertRow(position, values);
}

}  // namespace qln
