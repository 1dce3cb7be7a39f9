// Byte offsets of the characters (code points) of a UTF-8 text, so that helpers
// counting characters can cut the original bytes without re-encoding them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace qln {

class TCharIndex {
 public:
  explicit TCharIndex(std::string_view text);
  // Number of characters.
  size_t Count() const { return starts_.size() - 1; }
  // Byte offset of character i (0-based); Start(Count()) is the text's size.
  size_t Start(size_t i) const { return starts_[i]; }

 private:
  std::vector<size_t> starts_;
};

}  // namespace qln
