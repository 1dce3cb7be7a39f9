#include "tags/apetag.h"

#include <cstring>
#include <vector>

#include "common/encoding.h"
#include "common/log.h"
#include "common/safefile.h"
#include "tags/tagbytes.h"
#include "tags/tagfile.h"

namespace qln {

namespace {

using namespace tagbytes;

const char* const kKeys[TAPEtag::kFieldCount] = {"Title", "Artist", "Album",   "Track",
                                                 "Year",  "Genre",  "Comment", "Copyright"};
// Text values are read whole up to this size; bigger items (cover art) are skipped.
constexpr uint64_t kMaxTextValue = 1u << 20;
// A tag that is saved is held in memory whole.
constexpr uint64_t kMaxTag = 256u << 20;
constexpr uint32_t kHasHeader = 0x80000000u;

struct TFooterInfo {
  uint64_t fileSize = 0;
  uint64_t dataShift = 0;  // 128 when an ID3v1 tag follows the APE tag
  unsigned char footer[32] = {};
  bool isApe = false;
  int32_t version = 0;
  int32_t size = 0;
  uint32_t count = 0;
  uint32_t flags = 0;
  // Where the tag's items begin and where the whole tag (with a header) begins; only
  // set when the size is consistent with the file.
  bool sane = false;
  uint64_t itemsStart = 0;
  uint64_t tagStart = 0;
  uint64_t footerStart = 0;
};

bool ReadFooter(const TReadFile& f, TFooterInfo& t) {
  t.fileSize = f.Size();
  char tag[3] = {};
  if (t.fileSize >= 128 && f.ReadExact(t.fileSize - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
    t.dataShift = 128;
  if (t.dataShift) {
    // "TAG" can also occur inside an APE tag that ends the file: the footer decides.
    char a[8], b[8];
    const bool before = t.fileSize >= 160 && f.ReadExact(t.fileSize - 160, a, 8) &&
                        std::memcmp(a, "APETAGEX", 8) == 0;
    if (!before && f.ReadExact(t.fileSize - 32, b, 8) && std::memcmp(b, "APETAGEX", 8) == 0)
      t.dataShift = 0;
  }
  if (t.fileSize < t.dataShift + 32) return false;
  t.footerStart = t.fileSize - t.dataShift - 32;
  if (!f.ReadExact(t.footerStart, t.footer, 32)) return false;
  t.isApe = std::memcmp(t.footer, "APETAGEX", 8) == 0;
  if (!t.isApe) return true;
  t.version = static_cast<int32_t>(LE32(t.footer + 8));
  t.size = static_cast<int32_t>(LE32(t.footer + 12));
  t.count = LE32(t.footer + 16);
  t.flags = LE32(t.footer + 20);
  const uint64_t size = LE32(t.footer + 12);
  if (size >= 32 && size <= t.fileSize - t.dataShift) {
    t.sane = true;
    t.itemsStart = t.fileSize - t.dataShift - size;
    t.tagStart = t.itemsStart;
    // Only cut a header that is really there.
    char head[8];
    if ((t.flags & kHasHeader) && t.itemsStart >= 32 && f.ReadExact(t.itemsStart - 32, head, 8) &&
        std::memcmp(head, "APETAGEX", 8) == 0)
      t.tagStart -= 32;
  }
  return true;
}

struct TItem {
  std::string key;    // as stored
  std::string value;  // raw bytes (empty when too large to read)
  uint32_t flags = 0;
  bool read = false;  // value was read
  std::string raw;    // the whole item (saving only)
};

// Walks the items; stops cleanly at the end of the tag whatever the count says.
void ScanItems(TWindowReader& r, uint64_t start, uint64_t end, uint32_t count, bool keepRaw,
               std::vector<TItem>& items) {
  uint64_t pos = start;
  for (uint32_t i = 0; i < count && pos + 9 <= end; ++i) {
    const unsigned char* h = r.Get(pos, 8);
    if (!h) break;
    const uint64_t valueSize = LE32(h);
    const uint32_t flags = LE32(h + 4);
    // The key: printable ASCII ended by a zero byte, at most 255 characters.
    uint64_t keyLen = 0;
    bool ended = false;
    const uint64_t maxKey = std::min<uint64_t>(256, end - pos - 8);
    const unsigned char* k = r.Get(pos + 8, static_cast<size_t>(maxKey));
    if (!k) break;
    while (keyLen < maxKey) {
      if (k[keyLen] == 0) {
        ended = true;
        break;
      }
      ++keyLen;
    }
    if (!ended) break;
    std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(keyLen));
    const uint64_t valueStart = pos + 8 + keyLen + 1;
    if (valueSize > end - valueStart) break;
    TItem it;
    it.key = std::move(key);
    it.flags = flags;
    if (keepRaw || valueSize <= kMaxTextValue) {
      const unsigned char* v = r.Get(valueStart, static_cast<size_t>(valueSize));
      if (!v) break;
      it.value.assign(reinterpret_cast<const char*>(v), static_cast<size_t>(valueSize));
      it.read = true;
      if (keepRaw) {
        const unsigned char* all = r.Get(pos, static_cast<size_t>(valueStart + valueSize - pos));
        if (!all) break;
        it.raw.assign(reinterpret_cast<const char*>(all), static_cast<size_t>(valueStart + valueSize - pos));
      }
    }
    items.push_back(std::move(it));
    pos = valueStart + valueSize;
  }
}

int FieldOfKey(std::string_view key) {
  std::string_view k = TrimView(key);
  for (int i = 0; i < TAPEtag::kFieldCount; ++i)
    if (EqualsNoCase(k, kKeys[i])) return i;
  return -1;
}

std::string DecodeValue(const std::string& raw, int32_t version) {
  // Several values are separated by zero bytes; the first one is the field.
  std::string_view v(raw);
  v = v.substr(0, v.find('\0'));
  std::string text = version <= 1000 ? CodePageToUtf8(v, TagCodePage()) : SanitizeUtf8(v);
  return Trim(text);
}

uint8_t TrackOf(const std::string& value) {
  std::string_view v(value);
  v = v.substr(0, v.find('/'));
  v = TrimView(v);
  if (v.empty() || v.size() > 9) return 0;
  long n = 0;
  size_t i = 0;
  bool neg = false;
  if (v[0] == '-' || v[0] == '+') neg = v[0] == '-', i = 1;
  if (i == v.size()) return 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return 0;
    n = n * 10 + (v[i] - '0');
  }
  return static_cast<uint8_t>(neg ? -n : n);
}

// The field values the items give (the last item of a key wins).
void Resolve(const std::vector<TItem>& items, int32_t version, std::string* fields,
             uint8_t& track) {
  track = 0;
  for (const TItem& it : items) {
    int field = FieldOfKey(it.key);
    if (field < 0 || !it.read) continue;
    fields[field] = DecodeValue(it.value, version);
  }
  track = TrackOf(fields[TAPEtag::kTrack]);
}

std::string MakeItem(std::string_view key, std::string_view value, uint32_t flags) {
  std::string out;
  PutLE32(out, static_cast<uint32_t>(value.size()));
  PutLE32(out, flags);
  out.append(key);
  out += '\0';
  out.append(value);
  return out;
}

}  // namespace

void TAPEtag::ResetData() {
  exists_ = false;
  version_ = 0;
  size_ = 0;
  track_ = 0;
  for (auto& f : fields_) f.clear();
}

void TAPEtag::Set(int field, std::string_view value) {
  std::string s = SanitizeUtf8(value);
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  fields_[field] = Trim(s);
}

bool TAPEtag::ReadFromFile(const std::string& path) {
  ResetData();
  TReadFile f;
  if (!f.Open(path)) return false;
  return ReadFromFile(f);
}

bool TAPEtag::ReadFromFile(const TReadFile& file) {
  ResetData();
  TFooterInfo t;
  if (!ReadFooter(file, t)) return false;
  if (!t.isApe) return true;
  exists_ = true;
  version_ = t.version;
  size_ = t.size;
  if (!t.sane) return true;
  TWindowReader r(file, t.itemsStart, t.footerStart);
  std::vector<TItem> items;
  ScanItems(r, t.itemsStart, t.footerStart, t.count, false, items);
  Resolve(items, version_, fields_, track_);
  fields_[kTrack].clear();
  return true;
}

bool TAPEtag::RemoveFromFile(const std::string& path) {
  std::string error;
  auto fail = [&](const std::string& why) {
    AddLog("APE tag: cannot remove the tag of " + path + ": " + why, LogError);
    return false;
  };
  TReadFile f;
  if (!f.Open(path)) return fail("cannot open the file");
  TFooterInfo t;
  if (!ReadFooter(f, t)) return fail("cannot read the file");
  if (!t.isApe) return true;
  if (!t.sane) return fail("the tag is damaged");
  const uint64_t tailLen = t.fileSize - t.tagStart;
  if (tailLen > kMaxTag) return fail("the tag is too large");
  std::string oldTail = f.ReadString(t.tagStart, static_cast<size_t>(tailLen));
  if (oldTail.size() != tailLen) return fail("cannot read the tag");
  f.Close();
  // An ID3v1 tag after the APE tag is a tag of its own: it stays.
  std::string newTail = oldTail.substr(oldTail.size() - t.dataShift);
  if (!ClearReadOnly(path, &error) || !ReplaceFileTail(path, t.tagStart, newTail, oldTail, &error))
    return fail(error);
  return true;
}

bool TAPEtag::SaveToFile(const std::string& path) {
  std::string error;
  auto fail = [&](const std::string& why) {
    AddLog("APE tag: cannot save the tag of " + path + ": " + why, LogError);
    return false;
  };
  TReadFile f;
  if (!f.Open(path)) return fail("cannot open the file");
  TFooterInfo t;
  if (!ReadFooter(f, t)) return fail("cannot read the file");
  if (t.isApe && !t.sane) return fail("the tag is damaged");
  const uint64_t start = t.isApe ? t.tagStart : t.fileSize - t.dataShift;
  const uint64_t tailLen = t.fileSize - start;
  if (tailLen > kMaxTag) return fail("the tag is too large");
  std::string oldTail = f.ReadString(start, static_cast<size_t>(tailLen));
  if (oldTail.size() != tailLen) return fail("cannot read the tag");

  std::vector<TItem> items;
  if (t.isApe) {
    TWindowReader r(f, t.itemsStart, t.footerStart);
    ScanItems(r, t.itemsStart, t.footerStart, t.count, true, items);
  }
  f.Close();
  std::string now[kFieldCount];
  uint8_t nowTrack = 0;
  Resolve(items, t.version, now, nowTrack);

  std::vector<bool> drop(items.size(), false);
  std::string fieldItems;
  uint32_t count = 0;
  for (int field = 0; field < kFieldCount; ++field) {
    std::string value = field == kTrack ? (track_ ? std::to_string(track_) : std::string())
                                        : fields_[field];
    const bool same = field == kTrack ? track_ == nowTrack : value == now[field];
    if (same) continue;  // unchanged: the item stays as it is
    for (size_t i = 0; i < items.size(); ++i)
      if (FieldOfKey(items[i].key) == field) drop[i] = true;
    if (!value.empty()) {
      fieldItems += MakeItem(kKeys[field], value, 0);
      ++count;
    }
  }
  std::string body = fieldItems;
  for (size_t i = 0; i < items.size(); ++i) {
    if (drop[i]) continue;
    const TItem& it = items[i];
    if (t.version <= 1000) {
      // Version 1.0 values are 8-bit text; the tag is now written as 2.0, whose text is UTF-8.
      body += MakeItem(it.key, CodePageToUtf8(it.value, TagCodePage()), it.flags);
    } else {
      body += it.raw;
    }
    ++count;
  }
  std::string tag;
  if (count > 0) {
    tag = body;
    tag += "APETAGEX";
    PutLE32(tag, 2000);
    PutLE32(tag, static_cast<uint32_t>(body.size() + 32));
    PutLE32(tag, count);
    PutLE32(tag, 0);
    tag.append(8, '\0');
  }
  std::string newTail = tag + oldTail.substr(oldTail.size() - t.dataShift);
  if (!ClearReadOnly(path, &error) || !ReplaceFileTail(path, start, newTail, oldTail, &error))
    return fail(error);
  return true;
}

}  // namespace qln
