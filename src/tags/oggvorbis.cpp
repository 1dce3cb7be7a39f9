#include "tags/oggvorbis.h"

#include <cmath>
#include <cstring>

#include "common/encoding.h"
#include "common/log.h"
#include "common/safefile.h"
#include "tags/oggpage.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

constexpr char kIdentification[] = "\x01vorbis";
constexpr char kCommentHeader[] = "\x03vorbis";
constexpr char kSetupHeader[] = "\x05vorbis";

bool StartsWith(std::string_view s, const char* prefix) {
  return s.size() >= 7 && std::memcmp(s.data(), prefix, 7) == 0;
}

// Granule position of the last page of the stream: the last page header of that serial
// number, searched backwards in steps over the final stretch of the file (a page is at
// most 65,307 bytes, so the last one starts within that stretch unless other data follows).
int64_t LastGranule(const TReadFile& file, uint64_t streamStart, uint32_t serial) {
  constexpr uint64_t kSearch = 128 * 1024;
  constexpr size_t kStep = 8192;
  const uint64_t size = file.Size();
  const uint64_t limit = size - streamStart > kSearch ? size - kSearch : streamStart;
  std::string buf;
  uint64_t end = size;  // the window covers [from, end) plus the 26 bytes after it
  while (end > limit) {
    const uint64_t from = end - limit > kStep ? end - kStep : limit;
    buf = file.ReadString(from, static_cast<size_t>(std::min<uint64_t>(end + 26, size) - from));
    for (size_t i = static_cast<size_t>(end - from); i-- > 0;) {
      if (i + 27 > buf.size() || buf[i] != 'O' || std::memcmp(buf.data() + i, "OggS", 4) != 0) continue;
      const char* h = buf.data() + i;
      if (h[4] != 0 || LE32(h + 14) != serial) continue;
      const uint64_t granule = LE64(h + 6);
      if (granule == OggNoGranule) continue;
      return granule > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(granule);
    }
    end = from;
  }
  return 0;
}

// Copies the pages from `pos` on with the sequence numbers of the stream's pages moved by
// `delta`, in large chunks. Stops after the stream's last page or at the first thing that
// is not a whole page; `pos` is then where the copy stopped (the rest is copied as it is).
bool RenumberPages(const TReadFile& file, TSafeFileWriter& out, uint32_t serial, uint32_t delta,
                   uint64_t& pos) {
  constexpr size_t kChunk = 4 << 20;  // far more than one page (at most 65,307 bytes)
  std::string buf;
  bool more = true;
  while (more && pos < file.Size()) {
    buf = file.ReadString(pos, static_cast<size_t>(std::min<uint64_t>(kChunk, file.Size() - pos)));
    size_t off = 0;
    while (true) {
      const size_t left = buf.size() - off;
      if (left < 27 || std::memcmp(buf.data() + off, "OggS", 4) != 0 || buf[off + 4] != 0) {
        more = left >= 27 || pos + buf.size() >= file.Size() ? false : off > 0;
        break;
      }
      const uint8_t segments = static_cast<uint8_t>(buf[off + 26]);
      size_t length = 27u + segments;
      if (left < length) {
        more = pos + buf.size() < file.Size() && off > 0;
        break;
      }
      for (int i = 0; i < segments; ++i) length += static_cast<uint8_t>(buf[off + 27 + i]);
      if (left < length) {
        more = pos + buf.size() < file.Size() && off > 0;
        break;
      }
      char* page = buf.data() + off;
      const bool ours = LE32(page + 14) == serial;
      const bool last = ours && (page[5] & OggLastPage);
      if (ours) {
        std::string_view view(page, length);
        const bool checks = OggPageChecksumValid(view);
        SetLE32(page + 18, LE32(page + 18) + delta);
        // A page that was damaged stays recognisably damaged.
        if (checks) {
          SetLE32(page + 22, 0);
          SetLE32(page + 22, OggCRC(page, length));
        }
      }
      off += length;
      if (last) {
        more = false;
        break;
      }
    }
    if (!out.Write(buf.data(), off)) return false;
    pos += off;
  }
  return true;
}

}  // namespace

void TOggVorbis::ResetData() { *this = TOggVorbis(); }

bool TOggVorbis::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    if (!file.Open(path)) return false;
    fileSize_ = static_cast<int64_t>(file.Size());
    id3v2Size_ = static_cast<int64_t>(LeadingID3v2Size(file));
    TOggHeaderScan scan;
    ScanOggHeaders(file, static_cast<uint64_t>(id3v2Size_), 2, scan);
    std::string_view ident = !scan.packets.empty() ? std::string_view(scan.packets[0])
                                                   : std::string_view(scan.partial);
    if (ident.size() < 30 || !StartsWith(ident, kIdentification)) return false;
    const char* h = ident.data();
    channels_ = static_cast<uint8_t>(h[11]);
    sampleRate_ = static_cast<int32_t>(LE32(h + 12));
    const int32_t nominal = static_cast<int32_t>(LE32(h + 20));
    bitRateNominal_ =
        nominal > 0 ? static_cast<uint16_t>(std::min<int64_t>(0xFFFF, (nominal + 500LL) / 1000)) : 0;

    // A comment packet cut short by the end of the file still gives the comments it holds.
    std::string_view packet;
    if (scan.packets.size() >= 2) packet = scan.packets[1];
    else if (scan.packets.size() == 1) packet = scan.partial;
    if (StartsWith(packet, kCommentHeader)) comments_.ReadFromBody(packet.substr(7));

    samples_ = LastGranule(file, static_cast<uint64_t>(id3v2Size_), scan.first.serial);

    TVorbisFields f = comments_.ShownFields();
    title_ = f.title;
    artist_ = f.artist;
    album_ = f.album;
    track_ = f.track;
    date_ = f.date;
    genre_ = f.genre;
    comment_ = f.comment;
    vendor_ = SanitizeUtf8(Trim(comments_.Vendor()));
    return true;
  } catch (...) {
    return false;
  }
}

std::string TOggVorbis::ChannelMode() const {
  switch (channels_) {
    case 1: return "Mono";
    case 2: return "Stereo";
    default: return "Unknown";
  }
}

double TOggVorbis::Duration() const {
  if (samples_ > 0) return sampleRate_ > 0 ? static_cast<double>(samples_) / sampleRate_ : 0.0;
  if (bitRateNominal_ > 0 && channels_ > 0)
    return static_cast<double>(fileSize_ - id3v2Size_) / bitRateNominal_ / channels_ / 125.0 * 2;
  return 0.0;
}

uint16_t TOggVorbis::BitRate() const {
  const double d = Duration();
  if (d <= 0) return 0;
  const double r = std::round(static_cast<double>(fileSize_ - id3v2Size_) / d / 125.0);
  if (!(r > 0)) return 0;
  return r > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(r);
}

bool TOggVorbis::Valid() const {
  return (channels_ == 1 || channels_ == 2) && sampleRate_ > 0 && Duration() > 0.1 &&
         BitRate() > 0;
}

bool TOggVorbis::SaveTag(const std::string& path) {
  try {
    return SaveComments(path, false);
  } catch (...) {
    AddLog("Cannot save the tag of \"" + path + "\": out of memory", LogError);
    return false;
  }
}

bool TOggVorbis::ClearTag(const std::string& path) {
  title_.clear();
  artist_.clear();
  album_.clear();
  track_ = 0;
  date_.clear();
  genre_.clear();
  comment_.clear();
  try {
    return SaveComments(path, true);
  } catch (...) {
    AddLog("Cannot save the tag of \"" + path + "\": out of memory", LogError);
    return false;
  }
}

bool TOggVorbis::SaveComments(const std::string& path, bool clearing) {
  auto refuse = [&](const std::string& why) {
    AddLog("Cannot save the tag of \"" + path + "\": " + why, LogError);
    return false;
  };
  TReadFile file;
  if (!file.Open(path)) return refuse("the file cannot be opened");
  const uint64_t start = LeadingID3v2Size(file);
  TOggHeaderScan scan;
  const bool complete = ScanOggHeaders(file, start, 3, scan);
  if (scan.packets.empty() || !StartsWith(scan.packets[0], kIdentification))
    return refuse("it is not an Ogg Vorbis file");
  if (!complete) return refuse("its Ogg header pages are damaged or cut short");
  if (!StartsWith(scan.packets[1], kCommentHeader) || !StartsWith(scan.packets[2], kSetupHeader))
    return refuse("its Vorbis header packets are not in the expected order");
  if (!scan.firstPageAlone)
    return refuse("its first page holds more than the identification header");
  if (scan.foreignPages) return refuse("pages of another stream lie among its header pages");
  if (scan.moreOnEndPage) return refuse("audio data shares a page with the header packets");

  const std::string_view oldPacket = scan.packets[1];
  TVorbisComment old;
  size_t end = 0;
  if (!old.ReadFromBody(oldPacket.substr(7), &end)) return refuse("its comment header is damaged");
  // Whatever followed the last comment (the framing byte, perhaps padding) is kept.
  std::string tail(oldPacket.substr(7 + end));
  if (tail.empty()) tail.push_back('\x01');

  // Edit the comments: a field whose value is the one the file shows stays untouched
  // (with every comment of its name); a changed field replaces the first comment of its
  // name in place and drops the others of that name; a new one is appended.
  const TVorbisFields shown = old.ShownFields();
  struct TEdit {
    const char* name;
    const char* fallback;
    std::string value;
    bool changed;
    bool fromFallback;
  };
  auto text = [](const std::string& v) { return SanitizeUtf8(Trim(v)); };
  const std::string trackText = track_ ? std::to_string(track_) : std::string();
  TEdit edits[] = {
      {"TITLE", nullptr, text(title_), text(title_) != shown.title, false},
      {"ARTIST", "PERFORMER", text(artist_), text(artist_) != shown.artist,
       shown.artistFromPerformer},
      {"ALBUM", nullptr, text(album_), text(album_) != shown.album, false},
      {"TRACKNUMBER", nullptr, trackText, track_ != shown.track, false},
      {"DATE", nullptr, text(date_), text(date_) != shown.date, false},
      {"GENRE", nullptr, text(genre_), text(genre_) != shown.genre, false},
      {"COMMENT", "DESCRIPTION", text(comment_), text(comment_) != shown.comment,
       shown.commentFromDescription},
  };
  std::vector<std::string> items = old.Items();
  for (const TEdit& e : edits) {
    const bool dropFallback = e.fallback && (clearing || e.fromFallback);
    if (!clearing && !e.changed && !dropFallback) continue;
    size_t first = items.size();
    std::vector<std::string> kept;
    kept.reserve(items.size());
    for (auto& item : items) {
      const std::string n = TVorbisComment::NameOf(item);
      if (n == e.name || (dropFallback && n == e.fallback)) {
        if (first == items.size()) first = kept.size();
        continue;
      }
      kept.push_back(std::move(item));
    }
    if (first > kept.size()) first = kept.size();
    if (!e.value.empty()) {
      std::string item(e.name);
      item.push_back('=');
      item.append(e.value);
      kept.insert(kept.begin() + static_cast<ptrdiff_t>(first), std::move(item));
    }
    items = std::move(kept);
  }
  TVorbisComment fresh;
  fresh.SetVendor(old.Vendor());
  fresh.SetItems(std::move(items));
  const std::string body = fresh.BuildBody();
  if (body.size() + tail.size() + 7 > 0xFFFFFFFFull)
    return refuse("the new comment header is larger than 4 GiB");
  std::string packet;
  packet.reserve(7 + body.size() + tail.size());
  packet.append(kCommentHeader, 7).append(body).append(tail);

  // Lay the comment and setup packets out over fresh pages; audio keeps starting on a page
  // of its own, and later pages of the stream are renumbered when the page count changed.
  const uint32_t serial = scan.first.serial;
  const uint32_t firstSeq = scan.first.sequence + 1;
  std::vector<std::string> pages =
      OggPaginate({packet, scan.packets[2]}, serial, firstSeq, 0, scan.endFlags & OggLastPage);
  const uint32_t newEndSeq = firstSeq + static_cast<uint32_t>(pages.size()) - 1;
  const uint32_t delta = newEndSeq - scan.endSequence;  // modulo 2^32, like the numbers
  const bool streamEnded = (scan.endFlags & OggLastPage) != 0;

  const uint64_t firstPageEnd = start + scan.first.HeaderSize() + scan.first.BodySize();
  TSafeFileWriter out(path);
  bool ok = out.Open() && out.CopyFrom(file, 0, firstPageEnd);
  for (const auto& p : pages) ok = ok && out.Write(p);
  uint64_t pos = scan.endPos;
  if (ok && delta != 0 && !streamEnded) ok = RenumberPages(file, out, serial, delta, pos);
  ok = ok && out.CopyFrom(file, pos, file.Size() - pos);
  ok = ok && out.Commit();
  if (!ok) {
    const std::string why = out.Error().empty() ? "the new file could not be written" : out.Error();
    out.Discard();
    return refuse(why);
  }
  ReadFromFile(path);
  return true;
}

}  // namespace qln
