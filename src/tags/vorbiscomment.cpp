/*
 * Reads and writes the body of a Vorbis comment block and looks up comments by name. ReadFromBody
 * fills vendor_, items_ and itemSizes_ from the little-endian layout, and BuildBody writes that
 * layout back from vendor_ and items_. Clear, SetItems and ReadFromBody keep itemSizes_ in step
 * with items_. Lookups split each stored "NAME=value" at its first "=" and compare upper-cased
 * names.
 */
#include "tags/vorbiscomment.h"

#include "common/encoding.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

void TVorbisComment::Clear() {
  vendor_.clear();
  items_.clear();
  itemSizes_.clear();
  damaged_ = false;
}

void TVorbisComment::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  itemSizes_.clear();
  for (const auto& i : items_) itemSizes_.push_back(static_cast<uint32_t>(i.size()));
}

// The fail lambda marks the block damaged and reports the offset reached so far, and the comments
// read before it stay in items_. Each check subtracts from the size instead of adding to pos, so a
// length near 4 GiB cannot wrap. Example: a 20-byte body whose vendor length reads 30 fails at the
// first length check, and end receives 0.
bool TVorbisComment::ReadFromBody(std::string_view body, size_t* end) {
  Clear();
  size_t pos = 0;
  auto fail = [&] {
    damaged_ = true;
    if (end) *end = pos;
    return false;
  };
  if (body.size() < 4) return fail();
  uint32_t len = LE32(body.data());
  if (len > body.size() - 4) return fail();
  vendor_.assign(body.substr(4, len));
  pos = 4 + static_cast<size_t>(len);
  if (body.size() - pos < 4) return fail();
  const uint32_t count = LE32(body.data() + pos);
  pos += 4;
  // Each comment needs at least its 4-byte length: never reserve more than the body allows.
  items_.reserve(std::min<size_t>(count, (body.size() - pos) / 4));
  for (uint32_t i = 0; i < count; ++i) {
    if (body.size() - pos < 4) return fail();
    len = LE32(body.data() + pos);
    if (len > body.size() - pos - 4) return fail();
    items_.emplace_back(body.substr(pos + 4, len));
    itemSizes_.push_back(len);
    pos += 4 + static_cast<size_t>(len);
  }
  if (end) *end = pos;
  return true;
}

// The exact size is 4 for the vendor length, 4 for the count, the vendor bytes, and 4 plus its
// bytes for each comment, so the string is reserved once.
std::string TVorbisComment::BuildBody() const {
  std::string out;
  size_t total = 8 + vendor_.size();
  for (const auto& i : items_) total += 4 + i.size();
  out.reserve(total);
  PutLE32(out, static_cast<uint32_t>(vendor_.size()));
  out += vendor_;
  PutLE32(out, static_cast<uint32_t>(items_.size()));
  for (const auto& i : items_) {
    PutLE32(out, static_cast<uint32_t>(i.size()));
    out += i;
  }
  return out;
}

std::string TVorbisComment::NameOf(std::string_view item) {
  size_t eq = item.find('=');
  if (eq == std::string_view::npos) return {};
  return UpperAscii(item.substr(0, eq));
}

std::string_view TVorbisComment::ValueOf(std::string_view item) {
  size_t eq = item.find('=');
  if (eq == std::string_view::npos) return {};
  return item.substr(eq + 1);
}

// Walks the comments from the back, so with TITLE=a followed by title=b the result is b.
std::string TVorbisComment::Field(std::string_view name) const {
  const std::string upper = UpperAscii(name);
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (NameOf(*it) == upper) return SanitizeUtf8(Trim(ValueOf(*it)));
  return {};
}

// Example: " 7/12" gives 7, while "70000", "-1" or text that ParseInteger rejects gives 0.
uint16_t TVorbisComment::TrackNumber(std::string_view v) {
  size_t slash = v.find('/');
  if (slash != std::string_view::npos) v = v.substr(0, slash);
  long long n = 0;
  if (!ParseInteger(Trim(v), n) || n < 0 || n > 0xFFFF) return 0;
  return static_cast<uint16_t>(n);
}

TVorbisFields TVorbisComment::ShownFields() const {
  TVorbisFields f;
  f.title = Field("TITLE");
  f.artist = Field("ARTIST");
  if (f.artist.empty()) {
    f.artist = Field("PERFORMER");
    f.artistFromPerformer = !f.artist.empty();
  }
  f.album = Field("ALBUM");
  f.trackText = Field("TRACKNUMBER");
  f.track = TrackNumber(f.trackText);
  f.date = Field("DATE");
  f.genre = Field("GENRE");
  f.comment = Field("COMMENT");
  if (f.comment.empty()) {
    f.comment = Field("DESCRIPTION");
    f.commentFromDescription = !f.comment.empty();
  }
  return f;
}

std::vector<std::string> TVorbisComment::Values(std::string_view name) const {
  const std::string upper = UpperAscii(name);
  std::vector<std::string> r;
  for (const auto& i : items_)
    if (NameOf(i) == upper) r.emplace_back(ValueOf(i));
  return r;
}

}  // namespace qln
