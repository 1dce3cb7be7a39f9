#include "tags/id3v2.h"

#include <algorithm>
#include <vector>

#include "common/encoding.h"
#include "common/log.h"
#include "common/safefile.h"
#include "tags/tagbytes.h"
#include "tags/tagfile.h"

namespace qln {

namespace {

using namespace tagbytes;

// Text frames are read whole up to this size; bigger frames are skipped like pictures.
constexpr uint64_t kMaxTextFrame = 1u << 20;
// A tag that must be read whole (unsynchronised 2.2/2.3 tags, and every tag that is saved).
constexpr uint64_t kMaxWholeTag = 256u << 20;
// Room the writer leaves for later edits when a file is rebuilt.
constexpr uint64_t kPadding = 4096;

// The frame identifiers of the twelve fields (0..11) and of the fallbacks (12..15).
const char* const kIds34[16] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
                                "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL"};
const char* const kIds2[16] = {"TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
                               "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT"};
// Field -> fallback table index, or -1.
int FallbackOf(int field) {
  switch (field) {
    case TID3v2::kTitle: return 14;
    case TID3v2::kArtist: return 13;
    case TID3v2::kAlbum: return 15;
    case TID3v2::kYear: return 12;
    default: return -1;
  }
}

// ID3v2.2 identifiers and their ID3v2.3 equivalents, for keeping frames of a 2.2 tag.
struct TIdPair {
  const char* v22;
  const char* v23;
};
const TIdPair kId22To23[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"},
    {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"},
    {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
    {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"},
    {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"},
    {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSP", "TSOP"}, {"TSA", "TSOA"},
    {"TS2", "TSO2"}, {"TSC", "TSOC"},
};

const char* Id22To23(std::string_view id) {
  for (const auto& p : kId22To23)
    if (id == p.v22) return p.v23;
  return nullptr;
}

std::string Deunsynchronise(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    out += in[i];
    if (static_cast<unsigned char>(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == '\0') ++i;
  }
  return out;
}

bool IsIdChar(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Width of a text terminator for an encoding.
size_t TermWidth(uint8_t enc) { return (enc == 1 || enc == 2) ? 2 : 1; }

// Position of the first terminator in `s` (aligned for UTF-16), or npos.
size_t FindTerm(uint8_t enc, std::string_view s) {
  if (TermWidth(enc) == 1) return s.find('\0');
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    if (s[i] == '\0' && s[i + 1] == '\0') return i;
  return std::string_view::npos;
}

// One text of the given encoding, up to its terminator, as UTF-8.
std::string DecodeText(uint8_t enc, std::string_view s) {
  size_t end = FindTerm(enc, s);
  if (end != std::string_view::npos) s = s.substr(0, end);
  switch (enc) {
    case 0: return CodePageToUtf8(s, TagCodePage());
    case 1: return Utf16BomToUtf8(s);
    case 2: return Utf16BomToUtf8(s, true);
    case 3: return SanitizeUtf8(s);
    default: return {};
  }
}

// Text for a new frame: 8-bit when the text page and Latin-1 agree on every
// character (so every reader sees the same text), otherwise UTF-16 with BOM.
std::string EncodeText(std::string_view text, uint8_t& enc) {
  bool okLatin = false, okPage = false;
  std::string latin = Utf8ToCodePage(text, "ISO-8859-1", &okLatin);
  if (okLatin) {
    std::string page = Utf8ToCodePage(text, TagCodePage(), &okPage);
    if (okPage && page == latin) {
      enc = 0;
      return latin;
    }
  }
  enc = 1;
  return "\xFF\xFE" + Utf8ToUtf16(text, false);
}

std::string CleanText(std::string_view v) {
  std::string s = SanitizeUtf8(v);
  // A text in a frame ends at its terminator, so it cannot hold a NUL.
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

// A frame of the tag as read.
struct TFrame {
  std::string id;     // as in the tag (3 or 4 characters)
  std::string data;   // content with unsynchronisation, group byte and length indicator removed
  bool readable = false;  // not compressed or encrypted
  std::string id23;   // the ID3v2.3 identifier, empty when the frame cannot be kept
  std::string frame23;  // the whole frame as ID3v2.3 bytes (saving only)
};

struct TTagInfo {
  uint8_t version = 0;
  uint8_t flags = 0;
  uint64_t bodyEnd = 0;  // end of the frames area (absolute offset)
};

// Re-encodes the strings of a 2.4 frame whose encoding 2.3 lacks (UTF-16BE, UTF-8)
// into UTF-16 with BOM. `prefix` bytes after the encoding byte are kept as they are;
// `strings` terminated strings follow (-1: all of the rest is text).
// Returns the data unchanged when a string lacks its terminator (a damaged frame is
// better kept as it is than given another meaning).
std::string ReencodeStrings(std::string_view data, size_t prefix, int strings) {
  const uint8_t enc = Byte(data.data());
  if (strings > 0) {
    std::string_view probe = data.substr(1 + prefix);
    for (int i = 0; i < strings; ++i) {
      size_t end = FindTerm(enc, probe);
      if (end == std::string_view::npos) return std::string(data);
      probe = probe.substr(end + TermWidth(enc));
    }
  }
  std::string out;
  out += '\x01';
  out.append(data.substr(1, prefix));
  std::string_view rest = data.substr(1 + prefix);
  int done = 0;
  while (!rest.empty() && (strings < 0 || done < strings)) {
    size_t end = FindTerm(enc, rest);
    std::string_view piece = rest.substr(0, end);
    std::string utf8 = enc == 2 ? Utf16BomToUtf8(piece, true) : SanitizeUtf8(piece);
    out += "\xFF\xFE" + Utf8ToUtf16(utf8, false);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      out.append(2, '\0');
      rest = rest.substr(end + TermWidth(enc));
    }
    ++done;
  }
  out.append(rest);  // binary data after the strings
  return out;
}

std::string To23Encoding(const std::string& id, const std::string& data) {
  if (data.empty() || (data[0] != 2 && data[0] != 3)) return data;
  if (id == "COMM" || id == "USLT") return data.size() < 4 ? data : ReencodeStrings(data, 3, -1);
  if (id == "WXXX") return ReencodeStrings(data, 0, 1);
  if (id == "APIC") {
    size_t mimeEnd = data.find('\0', 1);
    if (mimeEnd == std::string::npos || mimeEnd + 2 > data.size()) return data;
    return ReencodeStrings(data, mimeEnd + 1, 1);  // keeps the MIME type, its zero and the picture type
  }
  if (id[0] == 'T') return ReencodeStrings(data, 0, -1);
  return data;
}

std::string MimeOf22Format(std::string_view fmt) {
  std::string f;
  for (char c : fmt) f += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (f == "jpg") return "image/jpeg";
  if (f == "-->") return "-->";
  return "image/" + f;
}

void PutFrame23(std::string& out, std::string_view id, uint8_t flags1, uint8_t flags2,
                std::string_view content) {
  out.append(id);
  PutBE32(out, static_cast<uint32_t>(content.size()));
  out += static_cast<char>(flags1);
  out += static_cast<char>(flags2);
  out.append(content);
}

// Walks the frames of a tag body. `wanted(id)` tells whether the content of a frame
// is needed; `keepAll` asks for every frame with its ID3v2.3 form (saving).
void ScanFrames(TWindowReader& r, uint64_t start, const TTagInfo& tag, bool keepAll,
                const char* const* wantedIds, std::vector<TFrame>& frames) {
  const uint8_t ver = tag.version;
  const size_t hdr = ver == 2 ? 6 : 10;
  const size_t idLen = ver == 2 ? 3 : 4;
  uint64_t pos = start;
  // A hostile tag of tiny frames cannot make the list grow without bound.
  size_t guard = 0;
  while (pos + hdr <= tag.bodyEnd && ++guard <= 1000000) {
    const unsigned char* h = r.Get(pos, hdr);
    if (!h) break;
    // Padding (zeros) or garbage ends the frames.
    if (!(h[0] >= 'A' && h[0] <= 'Z')) break;
    bool idOk = true;
    for (size_t i = 1; i < idLen; ++i) idOk = idOk && IsIdChar(h[i]);
    if (!idOk) break;
    std::string id(reinterpret_cast<const char*>(h), idLen);
    uint64_t size;
    uint8_t f1 = 0, f2 = 0;
    if (ver == 2) {
      size = BE24(h + 3);
    } else {
      f1 = h[8];
      f2 = h[9];
      size = BE32(h + 4);
      if (ver == 4 && IsSyncsafe(h + 4)) {
        // 2.4 sizes are syncsafe, but some writers put plain numbers there: take the
        // reading after which the next frame (or padding, or the end) follows.
        const uint64_t safe = Syncsafe32(h + 4);
        const uint64_t plain = BE32(h + 4);
        h = nullptr;  // looking ahead may move the window
        auto fits = [&](uint64_t n) {
          uint64_t next = pos + hdr + n;
          if (next == tag.bodyEnd) return true;
          if (next + 4 > tag.bodyEnd) return false;
          const unsigned char* p = r.Get(next, 4);
          if (!p) return false;
          return p[0] == 0 || (IsIdChar(p[0]) && IsIdChar(p[1]) && IsIdChar(p[2]) && IsIdChar(p[3]));
        };
        size = safe;
        if (safe != plain && !fits(safe) && fits(plain)) size = plain;
      }
    }
    const uint64_t dataStart = pos + hdr;
    if (size > tag.bodyEnd - dataStart) break;  // a frame past the end of the tag
    pos = dataStart + size;

    bool want = keepAll;
    if (!want && wantedIds)
      for (int i = 0; i < 16 && !want; ++i) want = id == wantedIds[i];
    if (!want) continue;
    if (!keepAll && size > kMaxTextFrame) continue;  // a picture or the like: skipped

    const unsigned char* d = r.Get(dataStart, static_cast<size_t>(size));
    if (!d) break;
    std::string_view raw(reinterpret_cast<const char*>(d), static_cast<size_t>(size));
    TFrame fr;
    fr.id = id;
    if (ver == 2) {
      fr.data.assign(raw);
      fr.readable = true;
      if (keepAll) {
        const char* id23 = Id22To23(id);
        if (id23) {
          fr.id23 = id23;
          std::string content = fr.data;
          if (id == "PIC" && content.size() >= 5) {
            // 2.2 names the picture format in three letters; 2.3 takes a MIME type.
            content = content.substr(0, 1) + MimeOf22Format(content.substr(1, 3)) + '\0' +
                      content.substr(4);
          }
          PutFrame23(fr.frame23, fr.id23, 0, 0, content);
        }
      }
    } else if (ver == 3) {
      // 0x80 compressed, 0x40 encrypted, 0x20 grouped (one byte after the header).
      fr.readable = (f2 & 0xC0) == 0;
      size_t skip = 0;
      if (f2 & 0x80) skip += 4;
      if (f2 & 0x40) skip += 1;
      if (f2 & 0x20) skip += 1;
      if (fr.readable) fr.data.assign(raw.substr(std::min(skip, raw.size())));
      if (keepAll) {
        fr.id23 = id;
        PutFrame23(fr.frame23, id, f1, f2, raw);
      }
    } else {
      // 2.4: 0x40 grouped, 0x08 compressed, 0x04 encrypted, 0x02 unsynchronised,
      // 0x01 data length indicator; the extra bytes come in that order.
      std::string_view rest = raw;
      std::string group, method;
      uint32_t dli = 0;
      bool ok = true;
      if (f2 & 0x40) {
        ok = ok && !rest.empty();
        if (ok) group = rest.substr(0, 1), rest.remove_prefix(1);
      }
      if (f2 & 0x04) {
        ok = ok && !rest.empty();
        if (ok) method = rest.substr(0, 1), rest.remove_prefix(1);
      }
      if (f2 & 0x01) {
        ok = ok && rest.size() >= 4;
        if (ok) dli = Syncsafe32(rest.data()), rest.remove_prefix(4);
      }
      std::string payload = ((f2 & 0x02) || (tag.flags & 0x80)) ? Deunsynchronise(rest)
                                                                   : std::string(rest);
      fr.readable = ok && (f2 & 0x0C) == 0;
      if (fr.readable) fr.data = payload;
      if (keepAll && ok && (!(f2 & 0x08) || (f2 & 0x01))) {
        fr.id23 = id;
        // Status flags move one bit up; format flags become 2.3's compression,
        // encryption and grouping, with 2.3's order of the extra bytes.
        uint8_t n1 = static_cast<uint8_t>((f1 & 0x70) << 1);
        uint8_t n2 = static_cast<uint8_t>(((f2 & 0x08) ? 0x80 : 0) | ((f2 & 0x04) ? 0x40 : 0) |
                                          ((f2 & 0x40) ? 0x20 : 0));
        std::string content;
        if (f2 & 0x08) PutBE32(content, dli);
        content += method;
        content += group;
        content += fr.readable ? To23Encoding(id, payload) : payload;
        PutFrame23(fr.frame23, id, n1, n2, content);
      }
    }
    frames.push_back(std::move(fr));
  }
}

// Reads the 10-byte header; false when it cannot be read.
bool ReadHeader(const TReadFile& f, unsigned char* h) { return f.ReadExact(0, h, 10); }

bool IsId3(const unsigned char* h) { return h[0] == 'I' && h[1] == 'D' && h[2] == '3'; }

// The whole tag size, header and footer included; 0 when it passes the end of the file.
uint64_t TagSize(const unsigned char* h, uint64_t fileSize) {
  // The bytes are taken whole, as the size has always been read here.
  uint64_t s = (uint64_t(h[6]) << 21) + (uint64_t(h[7]) << 14) + (uint64_t(h[8]) << 7) + h[9];
  s += 10;
  if (h[5] & 0x10) s += 10;
  return s > fileSize ? 0 : s;
}

// Where the frames start, after an extended header; 0 when the header is damaged.
uint64_t FramesStart(TWindowReader& r, const TTagInfo& tag) {
  if (tag.version == 2 || !(tag.flags & 0x40)) return 10;
  const unsigned char* p = r.Get(10, 4);
  if (!p) return 0;
  uint64_t skip = tag.version == 3 ? 4 + uint64_t(BE32(p)) : uint64_t(Syncsafe32(p));
  if (skip < 4 || 10 + skip > tag.bodyEnd) return 0;
  return 10 + skip;
}

// The field values the tag gives, and which frames hold them.
struct TResolved {
  std::string value[TID3v2::kFieldCount];
  int source[TID3v2::kFieldCount];  // index of the frame the value came from, or -1
};

bool IsMachineComment(const std::string& desc) { return desc.rfind("iTun", 0) == 0; }

// The description of a COMM/WXXX frame and where its text starts.
std::string Described(const TFrame& f, size_t lead, size_t& textAt) {
  const std::string& d = f.data;
  textAt = std::string::npos;
  if (d.size() < 1 + lead) return {};
  uint8_t enc = Byte(d.data());
  std::string_view rest = std::string_view(d).substr(1 + lead);
  size_t term = FindTerm(enc, rest);
  if (term == std::string_view::npos) {
    textAt = 1 + lead;  // no description: all of it is the text
    return {};
  }
  textAt = 1 + lead + term + TermWidth(enc);
  return Trim(DecodeText(enc, rest.substr(0, term)));
}

bool IsEmptyDescription(const TFrame& f, size_t lead) {
  size_t at;
  return f.readable && Described(f, lead, at).empty();
}

std::string TextOf(const TFrame& f) {
  if (!f.readable || f.data.empty()) return {};
  return Trim(DecodeText(Byte(f.data.data()), std::string_view(f.data).substr(1)));
}

std::string UrlOf(const TFrame& f) {
  size_t at;
  Described(f, 0, at);
  if (at == std::string::npos || at > f.data.size()) return {};
  std::string_view url = std::string_view(f.data).substr(at);
  url = url.substr(0, url.find('\0'));
  // Links are Latin-1; a UTF-8 link (as this program writes one that Latin-1 cannot hold) is kept.
  bool ascii = std::all_of(url.begin(), url.end(), [](char c) { return Byte(&c) < 0x80; });
  if (!ascii && IsValidUtf8(url)) return Trim(url);
  return Trim(CodePageToUtf8(url, "ISO-8859-1"));
}

std::string CommentOf(const TFrame& f) {
  size_t at;
  Described(f, 3, at);
  if (at == std::string::npos || at > f.data.size()) return {};
  return Trim(DecodeText(Byte(f.data.data()), std::string_view(f.data).substr(at)));
}

int FindComment(const std::vector<TFrame>& frames, const char* id) {
  int fallback = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    const TFrame& f = frames[i];
    if (f.id != id || !f.readable) continue;
    size_t at;
    std::string desc = Described(f, 3, at);
    if (desc.empty()) return static_cast<int>(i);
    if (!IsMachineComment(desc)) fallback = static_cast<int>(i);
  }
  return fallback;
}

int FindLink(const std::vector<TFrame>& frames, const char* id) {
  int last = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].id != id || !frames[i].readable) continue;
    if (IsEmptyDescription(frames[i], 0)) return static_cast<int>(i);
    last = static_cast<int>(i);
  }
  return last;
}

TResolved Resolve(const std::vector<TFrame>& frames, const char* const* ids) {
  TResolved r;
  auto lastOf = [&](const char* id) {
    int found = -1;
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].id == id && frames[i].readable) found = static_cast<int>(i);
    return found;
  };
  for (int field = 0; field < TID3v2::kFieldCount; ++field) {
    int src = -1;
    std::string v;
    if (field == TID3v2::kComment) {
      src = FindComment(frames, ids[field]);
      if (src >= 0) v = CommentOf(frames[src]);
    } else if (field == TID3v2::kLink) {
      src = FindLink(frames, ids[field]);
      if (src >= 0) v = UrlOf(frames[src]);
    } else {
      src = lastOf(ids[field]);
      if (src >= 0) v = TextOf(frames[src]);
      int fb = FallbackOf(field);
      if (v.empty() && fb >= 0) {
        int s2 = lastOf(ids[fb]);
        if (s2 >= 0) {
          v = TextOf(frames[s2]);
          if (field == TID3v2::kYear) v = Utf8Left(v, 4);
          if (!v.empty()) src = s2;
        }
      }
      if (field == TID3v2::kGenre) {
        size_t close = v.rfind(')');
        if (close != std::string::npos) v = Trim(std::string_view(v).substr(close + 1));
      }
    }
    r.value[field] = v;
    r.source[field] = src;
  }
  return r;
}

struct TExisting {
  uint64_t fileSize = 0;
  bool hasId3 = false;
  uint64_t oldSize = 0;  // 0 when there is no usable tag
  TTagInfo info;
  std::string tagBytes;  // the whole old tag
  std::vector<TFrame> frames;
};

}  // namespace

void TID3v2::ResetData() {
  exists_ = false;
  versionID_ = 0;
  size_ = 0;
  for (auto& f : fields_) f.clear();
}

void TID3v2::Set(int field, std::string_view value) {
  std::string s = CleanText(value);
  fields_[field] = field == kTrack ? s : Trim(s);
}

bool TID3v2::ReadFromFile(const std::string& path) {
  ResetData();
  TReadFile f;
  if (!f.Open(path)) return false;
  return ReadFromFile(f);
}

bool TID3v2::ReadFromFile(const TReadFile& file) {
  ResetData();
  unsigned char h[10];
  if (!ReadHeader(file, h)) return false;
  if (!IsId3(h)) return true;
  exists_ = true;
  versionID_ = h[3];
  const uint64_t size = TagSize(h, file.Size());
  size_ = static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX));
  if (versionID_ < 2 || versionID_ > 4 || size == 0) return true;
  // A 2.2 tag marked as compressed has no defined compression: nothing to read.
  if (versionID_ == 2 && (h[5] & 0x40)) return true;

  TTagInfo tag;
  tag.version = versionID_;
  tag.flags = h[5];
  tag.bodyEnd = size - ((h[5] & 0x10) ? 10 : 0);
  const char* const* ids = versionID_ == 2 ? kIds2 : kIds34;
  std::vector<TFrame> frames;
  if (versionID_ <= 3 && (h[5] & 0x80)) {
    // The whole tag is unsynchronised: undo that first; the frame sizes count the result.
    if (tag.bodyEnd > kMaxWholeTag) return true;
    std::string body(10, '\0');
    body += file.ReadString(10, static_cast<size_t>(tag.bodyEnd - 10));
    body = Deunsynchronise(body);
    tag.bodyEnd = body.size();
    TWindowReader r(body);
    uint64_t start = FramesStart(r, tag);
    if (start) ScanFrames(r, start, tag, false, ids, frames);
    TResolved res = Resolve(frames, ids);
    for (int i = 0; i < kFieldCount; ++i) fields_[i] = res.value[i];
    return true;
  }
  TWindowReader r(file, 10, tag.bodyEnd);
  uint64_t start = FramesStart(r, tag);
  if (start) ScanFrames(r, start, tag, false, ids, frames);
  TResolved res = Resolve(frames, ids);
  for (int i = 0; i < kFieldCount; ++i) fields_[i] = res.value[i];
  return true;
}

namespace {

// Reads the tag now in the file with every frame in its ID3v2.3 form.
bool ReadExisting(const TReadFile& f, TExisting& ex, std::string& error) {
  unsigned char h[10];
  ex.fileSize = f.Size();
  if (!ReadHeader(f, h)) {
    error = "the file is too short";
    return false;
  }
  ex.hasId3 = IsId3(h);
  if (!ex.hasId3) return true;
  ex.oldSize = TagSize(h, ex.fileSize);
  if (ex.oldSize == 0) return true;
  if (ex.oldSize > kMaxWholeTag) {
    error = "the tag is too large";
    return false;
  }
  ex.tagBytes = f.ReadString(0, static_cast<size_t>(ex.oldSize));
  if (ex.tagBytes.size() != ex.oldSize) {
    error = "cannot read the tag";
    return false;
  }
  ex.info.version = h[3];
  ex.info.flags = h[5];
  if (ex.info.version < 2 || ex.info.version > 4) return true;  // unknown: nothing kept
  if (ex.info.version == 2 && (h[5] & 0x40)) return true;
  std::string body = ex.tagBytes.substr(0, ex.oldSize - ((h[5] & 0x10) ? 10 : 0));
  if (ex.info.version <= 3 && (h[5] & 0x80)) body = Deunsynchronise(body);
  ex.info.bodyEnd = body.size();
  TWindowReader r(body);
  uint64_t start = FramesStart(r, ex.info);
  if (start) ScanFrames(r, start, ex.info, true, nullptr, ex.frames);
  return true;
}

std::string NewFrame(int field, const std::string& value) {
  std::string content;
  uint8_t enc = 0;
  if (field == TID3v2::kLink) {
    // A link is Latin-1; one that Latin-1 cannot hold is stored as UTF-8.
    bool ok = false;
    std::string latin = Utf8ToCodePage(value, "ISO-8859-1", &ok);
    content = std::string(1, '\0') + '\0' + (ok ? latin : value);
  } else if (field == TID3v2::kComment) {
    std::string text = EncodeText(value, enc);
    content = std::string(1, static_cast<char>(enc)) + "eng" +
              (enc == 0 ? std::string(1, '\0') : std::string("\xFF\xFE\0\0", 4)) + text;
  } else {
    std::string text = EncodeText(value, enc);
    content = std::string(1, static_cast<char>(enc)) + text;
  }
  std::string out;
  PutFrame23(out, kIds34[field], 0, 0, content);
  return out;
}

}  // namespace

bool TID3v2::SaveToFile(const std::string& path) {
  std::string error;
  auto fail = [&](const std::string& why) {
    AddLog("ID3v2: cannot save the tag of " + path + ": " + why, LogError);
    return false;
  };
  TReadFile f;
  if (!f.Open(path)) return fail("cannot open the file");
  TExisting ex;
  if (!ReadExisting(f, ex, error)) return fail(error);

  // Map the old frames onto the 2.3 identifiers the fields use.
  std::vector<TFrame>& frames = ex.frames;
  std::vector<TFrame> as23;
  as23.reserve(frames.size());
  for (auto& fr : frames) {
    if (fr.id23.empty()) continue;  // a frame 2.3 cannot hold
    TFrame c;
    c.id = fr.id23;
    c.readable = fr.readable;
    c.data = std::move(fr.data);
    c.frame23 = std::move(fr.frame23);
    as23.push_back(std::move(c));
  }
  const char* const kFallbacks22[16] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
                                        "COMM", "TCOM", "TENC", "TCOP", "TLAN", "WXXX",
                                        "TORY", "TOPE", "TIT1", "TOAL"};
  const char* const* ids = ex.info.version == 2 ? kFallbacks22 : kIds34;
  TResolved now = Resolve(as23, ids);

  std::vector<bool> drop(as23.size(), false);
  std::string fieldFrames;
  for (int field = 0; field < kFieldCount; ++field) {
    const std::string& value = fields_[field];
    if (value == now.value[field]) continue;  // unchanged: its frames stay as they are
    // The frames that give this field its value go; the new value takes their place.
    for (size_t i = 0; i < as23.size(); ++i) {
      const TFrame& fr = as23[i];
      bool owner = false;
      if (field == kComment) {
        if (fr.id == "COMM") {
          size_t at;
          std::string desc = fr.readable ? Described(fr, 3, at) : std::string("?");
          owner = value.empty() ? !IsMachineComment(desc) && fr.readable
                                : static_cast<int>(i) == now.source[field] && desc.empty();
        }
      } else if (field == kLink) {
        owner = fr.id == "WXXX" && (value.empty() ? true : static_cast<int>(i) == now.source[field] &&
                                                               IsEmptyDescription(fr, 0));
      } else {
        owner = fr.id == ids[field];
        int fb = FallbackOf(field);
        if (value.empty() && fb >= 0 && fr.id == ids[fb]) owner = true;
      }
      if (owner) drop[i] = true;
    }
    if (!value.empty()) fieldFrames += NewFrame(field, value);
  }
  std::string body = fieldFrames;
  for (size_t i = 0; i < as23.size(); ++i)
    if (!drop[i]) body += as23[i].frame23;

  const uint64_t needed = 10 + body.size();
  const uint64_t old = ex.oldSize;
  const bool inPlace = ex.hasId3 && old > 0 && needed <= old && old <= kPadding;
  const uint64_t total = inPlace ? old : std::max<uint64_t>(needed, kPadding);
  if (total - 10 > 0x0FFFFFFF) return fail("the tag would be too large");
  std::string tag = "ID3";
  tag += '\x03';
  tag += '\0';
  tag += '\0';
  PutSyncsafe32(tag, static_cast<uint32_t>(total - 10));
  tag += body;
  tag.resize(static_cast<size_t>(total), '\0');

  if (!ClearReadOnly(path, &error)) return fail(error);
  if (inPlace) {
    f.Close();
    if (!WriteInPlace(path, 0, tag, &error)) {
      // Put the old tag back: the bytes have the same place and size.
      WriteInPlace(path, 0, ex.tagBytes);
      return fail(error);
    }
    return true;
  }
  TSafeFileWriter w(path);
  if (!w.Open() || !w.Write(tag) || !w.CopyFrom(f, old, ex.fileSize - old) || !w.Commit())
    return fail(w.Error());
  return true;
}

bool TID3v2::RemoveFromFile(const std::string& path) {
  std::string error;
  TReadFile f;
  if (!f.Open(path)) return false;
  unsigned char h[10];
  if (!ReadHeader(f, h) || !IsId3(h)) return false;
  const uint64_t old = TagSize(h, f.Size());
  if (old == 0) return false;  // a damaged size: nothing safe to cut
  auto fail = [&](const std::string& why) {
    AddLog("ID3v2: cannot remove the tag of " + path + ": " + why, LogError);
    return false;
  };
  if (!ClearReadOnly(path, &error)) return fail(error);
  TSafeFileWriter w(path);
  if (!w.Open() || !w.CopyFrom(f, old, f.Size() - old) || !w.Commit()) return fail(w.Error());
  return true;
}

}  // namespace qln
