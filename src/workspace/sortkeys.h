// Sort keys and comparisons of the workspace columns. Each field group compares
// the texts its column shows by its own rule; the keys here give the same order
// as those comparisons, computed once per row (or once per distinct text).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace qln::ws {

enum class TFieldGroup { Text, Length, Size, Number, Date };
TFieldGroup GroupOf(int field);

struct TSortItem {
  uint64_t key;
  uint32_t pos;  // position before sorting: equal keys keep their order
};
// Ascending or descending by key; equal keys keep their previous order.
void SortItems(std::vector<TSortItem>& items, bool descending);

// An int64 as an unsigned key of the same order.
inline uint64_t SignedKey(int64_t v) { return static_cast<uint64_t>(v) ^ (1ull << 63); }
// The Length column compares the shown m:ss texts read back: whole seconds.
// `v` is field 3 as a number (nullopt: not a number, compared as 0).
uint64_t LengthKey(std::optional<int64_t> v);
// The Filesize column compares the shown BestSize texts read back (StringToKBytes).
uint64_t SizeKey(std::optional<int64_t> v);
double SizeKeyValue(int64_t v);
// Dates compare by time; a text that is not a date sorts first.
uint64_t DateKey(std::optional<int64_t> t);

// Ranks of the texts 0..count-1 in UpperCaseUmlaut byte order (equal folded texts
// share a rank).
std::vector<uint32_t> FoldedRanks(uint32_t count,
                                  const std::function<std::string_view(uint32_t)>& text);

// The comparison of two shown cell texts of a field: -1, 0, +1.
int CompareCellTexts(int field, std::string_view a, std::string_view b);

// Stable bottom-up merge sort with a three-way comparison. Safe with a comparison
// that is not a strict weak order (it only ever reads inside the array).
template <class Cmp>
void MergeSort(std::vector<uint32_t>& v, Cmp cmp) {
  const size_t n = v.size();
  std::vector<uint32_t> tmp(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = cmp(v[i], v[j]) <= 0 ? v[i++] : v[j++];
      while (i < mid) tmp[k++] = v[i++];
      while (j < hi) tmp[k++] = v[j++];
    }
    v.swap(tmp);
  }
}

}  // namespace qln::ws
