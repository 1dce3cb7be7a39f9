// Playlist import: PLS, M3U, WPL and the binary FPL playlists of foobar2000.
#pragma once

#include <string>
#include <vector>

#include "workspace/workspace.h"

namespace qln {

// One entry of an FPL playlist: the file and the info values found with it (raw bytes).
struct TFPLitem {
  std::string path;
  std::string tracknumber, artist, title, album, date, genre, comment, samplerate, channels,
      bitrate, codec;
};

// Reader of an FPL playlist.
class TFPLfile {
 public:
  // True when the identification matches; the entries are then parsed (a damaged
  // or truncated file keeps the entries read before the damage).
  bool Load(const std::string& path);
  // The entry count announced by the header.
  int Count() const { return count_; }
  // The number of entry records read (at most Count()).
  int EntriesRead() const { return static_cast<int>(items_.size()); }
  // Entry k (1-based) when it was read, else nullptr.
  const TFPLitem* Entry(int k) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int count_ = 0;
  std::vector<TFPLitem> items_;
};

// A playlist entry as written (absolute, relative, with "\" and a drive letter)
// made into a path here: the drive root ("/") + entry, then the playlist's folder
// + entry, then the entry itself when absolute; the first that names an existing
// file (without "." and ".." steps), or "" when none does.
std::string ResolvePlaylistEntry(const std::string& entry, const std::string& playlist);
// A Windows path ("C:\music\a.mp3", "\music\a.mp3", "music\a.mp3") with "/" and
// the drive letter dropped (a drive root is "/").
std::string WindowsPathToLocal(const std::string& path);

// Reads a playlist's existing files into rows at the end of the list.
void ImportPlaylist(TWorkspace& ws, const std::string& path);

}  // namespace qln
