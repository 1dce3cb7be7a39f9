// Wildcard masks against texts, checked against the plain recursive definition
// (memoised) for inputs short enough for it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/helpers.h"

namespace {

std::u32string Up(std::u32string s, bool ignoreCase) {
  if (ignoreCase)
    for (char32_t& c : s)
      if (c >= U'a' && c <= U'z') c -= 32;
  return s;
}

// The definition: a remaining mask of exactly "*" matches; a used-up text matches only a
// used-up mask; "*" first tries the rest of the mask, then eats one character; "?" eats one;
// any other character must be equal.
bool Reference(const std::u32string& t, const std::u32string& m, size_t i, size_t j,
               std::vector<int8_t>& memo) {
  int8_t& r = memo[i * (m.size() + 1) + j];
  if (r >= 0) return r;
  bool result;
  if (m.size() - j == 1 && m[j] == U'*')
    result = true;
  else if (i == t.size())
    result = j == m.size();
  else if (j == m.size())
    result = false;
  else if (m[j] == U'*')
    result = Reference(t, m, i, j + 1, memo) || Reference(t, m, i + 1, j, memo);
  else if (m[j] == U'?' || m[j] == t[i])
    result = Reference(t, m, i + 1, j + 1, memo);
  else
    result = false;
  r = result;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool ignoreCase = data[0] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = rest.find('\0');
  const std::string text = rest.substr(0, split);
  const std::string mask = split == std::string::npos ? std::string() : rest.substr(split + 1);
  const bool got = qln::MatchesMask(text, mask, ignoreCase);
  const std::u32string t = Up(qln::ToCodePoints(text), ignoreCase);
  const std::u32string m = Up(qln::ToCodePoints(mask), ignoreCase);
  if (t.size() <= 200 && m.size() <= 200) {
    std::vector<int8_t> memo((t.size() + 1) * (m.size() + 1), -1);
    if (Reference(t, m, 0, 0, memo) != got) __builtin_trap();
  }
  return 0;
}
