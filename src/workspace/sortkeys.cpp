/*
 * Builds sort keys for the workspace columns and compares shown cell texts. GroupOf picks a rule
 * per field. LengthKey, SizeKey, DateKey and SignedKey turn a row's value into a uint64 whose
 * unsigned order matches that rule. FoldedRanks gives each distinct pooled text a rank in folded
 * byte order. SortItems orders the (key, position) pairs. CompareCellTexts is the pairwise form of
 * the same rules. Its Number case is not a total order when numbers and texts are mixed.
 */
#include "workspace/sortkeys.h"

#include <cstring>
#include <string>

#include "common/helpers.h"
#include "workspace/wshelpers.h"

namespace qln::ws {

// Field 3 is Length, 4 is Filesize, 8 is Filedate/time, and 5, 10 and 11 are Bitrate, Track and
// Year, as in kFieldNames. Every other field compares as folded text.
TFieldGroup GroupOf(int field) {
  switch (field) {
    case 3: return TFieldGroup::Length;
    case 4: return TFieldGroup::Size;
    case 5:
    case 10:
    case 11: return TFieldGroup::Number;
    case 8: return TFieldGroup::Date;
    default: return TFieldGroup::Text;
  }
}

void SortItems(std::vector<TSortItem>& items, bool descending) {
  if (descending)
    std::sort(items.begin(), items.end(), [](const TSortItem& a, const TSortItem& b) {
      // std::sort is not stable, so equal keys fall back to the original position. Descending
      // reverses only the key order, and ties still come out in ascending position.
      return a.key != b.key ? a.key > b.key : a.pos < b.pos;
    });
  else
    std::sort(items.begin(), items.end(), [](const TSortItem& a, const TSortItem& b) {
      return a.key != b.key ? a.key < b.key : a.pos < b.pos;
    });
}

uint64_t LengthKey(std::optional<int64_t> v) {
  if (!v) return SignedKey(0);
  // A non-negative value is cut to whole seconds, matching the m:ss text. For example, 61999 and
  // 61000 both give the key of 61000. A negative value takes whatever the text round trip yields.
  if (*v >= 0) return SignedKey(*v - *v % 1000);
  return SignedKey(StringToMilliSeconds(MilliSecondsToString(*v)));
}

namespace {
uint64_t DoubleKey(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  // -0.0 has the sign bit set, so without this it would get a different key from 0.0.
  if (d == 0) bits = 0;  // -0.0 equals 0.0
  // Setting the sign bit on non-negatives and flipping every bit of negatives makes the unsigned
  // order match the double order: -1.0 < 0.0 < 1.0 stays in that order as keys.
  return (bits & (1ull << 63)) ? ~bits : bits | (1ull << 63);
}
}  // namespace

double SizeKeyValue(int64_t v) {
  if (v < 0) return StringToKBytes(BestSize(v));
  // The hundredths of the unit the text shows (rounded half up), read back as
  // StringToKBytes reads them.
  const int shift = v < 1048576 ? 10 : v < 1073741824 ? 20 : 30;
  // The 128-bit product keeps v * 100 from overflowing for large sizes. Adding half the unit
  // rounds half up. For example, with v = 1536 and shift 10: (153600 + 512) >> 10 = 150, so whole
  // = 1 and frac = 50.
  const unsigned __int128 n = static_cast<unsigned __int128>(v) * 100 +
                              (static_cast<unsigned __int128>(1) << (shift - 1));
  const uint64_t h = static_cast<uint64_t>(n >> shift);
  const double whole = static_cast<double>(h / 100), frac = static_cast<double>(h % 100);
  if (shift == 10) return whole + frac / 1024;
  if (shift == 20) return whole * 1024 + frac;
  return whole * 1048576 + frac * 1024;
}

uint64_t SizeKey(std::optional<int64_t> v) { return DoubleKey(v ? SizeKeyValue(*v) : 0.0); }

// Setting the low bit keeps every date key above 0, so a missing or unparsable date (key 0) sorts
// before all dates.
uint64_t DateKey(std::optional<int64_t> t) { return t ? SignedKey(*t) | 1 : 0; }

std::vector<uint32_t> FoldedRanks(uint32_t count,
                                  const std::function<std::string_view(uint32_t)>& text) {
  std::vector<std::string> folded(count);
  struct TItem {
    uint64_t prefix;
    uint32_t id;
  };
  std::vector<TItem> items(count);
  for (uint32_t id = 0; id < count; ++id) {
    folded[id] = UpperCaseUmlaut(text(id));
    // The first eight folded bytes, zero-padded, become a big-endian integer. Comparing these
    // prefixes matches byte order, and only ties on all eight bytes need the full string compare.
    unsigned char b[8] = {};
    std::memcpy(b, folded[id].data(), std::min<size_t>(8, folded[id].size()));
    uint64_t p = 0;
    for (unsigned char c : b) p = (p << 8) | c;
    items[id] = {p, id};
  }
  std::sort(items.begin(), items.end(), [&](const TItem& a, const TItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return folded[a.id] < folded[b.id];
  });
  std::vector<uint32_t> ranks(count);
  uint32_t rank = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The rank grows only when the folded text changes, so ranks are dense from 0. For example,
    // "b", "A" and "a" fold to "B", "A", "A" and get ranks 1, 0 and 0.
    if (i > 0 && (items[i].prefix != items[i - 1].prefix ||
                  folded[items[i].id] != folded[items[i - 1].id]))
      ++rank;
    ranks[items[i].id] = rank;
  }
  return ranks;
}

namespace {
template <class T>
int Cmp3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

int CompareCellTexts(int field, std::string_view a, std::string_view b) {
  switch (GroupOf(field)) {
    case TFieldGroup::Length: return Cmp3(StringToMilliSeconds(a), StringToMilliSeconds(b));
    case TFieldGroup::Size: return Cmp3(StringToKBytes(a), StringToKBytes(b));
    case TFieldGroup::Date: return Cmp3(DateKey(ParseFileDateText(a)), DateKey(ParseFileDateText(b)));
    case TFieldGroup::Number:
      // A numeric comparison happens only when both texts are integers. Any other pair, including
      // a number against a text, falls through to the folded text comparison.
      if (IsIntegerText(a) && IsIntegerText(b)) {
        auto x = TryTextToInt(a), y = TryTextToInt(b);
        if (x && y) return Cmp3(*x, *y);
      }
      break;
    case TFieldGroup::Text: break;
  }
  return Cmp3(UpperCaseUmlaut(a), UpperCaseUmlaut(b));
}

}  // namespace qln::ws
