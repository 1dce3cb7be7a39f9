// An append-only pool of interned strings: equal texts share one id, so a value
// that repeats over many rows (a folder, an artist, a genre) costs its bytes once
// and four bytes per row. Id 0 is always the empty text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

class TStringPool {
 public:
  TStringPool();

  // The id of `s`, adding it when new.
  uint32_t Intern(std::string_view s);
  std::string_view Get(uint32_t id) const {
    const Entry& e = entries_[id];
    return std::string_view(chunks_[e.chunk].get() + e.offset, e.length);
  }
  // Number of distinct texts (the empty text included).
  uint32_t Size() const { return static_cast<uint32_t>(entries_.size()); }
  // Drops every text but the empty one.
  void Clear();
  // Bytes held (texts, entries, hash table), for the memory figures.
  size_t MemoryBytes() const;

 private:
  struct Entry {
    uint32_t chunk;
    uint32_t offset;
    uint32_t length;
  };
  static constexpr uint32_t kChunkSize = 1u << 20;

  uint32_t Store(std::string_view s);
  void Grow();
  static uint64_t Hash(std::string_view s);

  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<uint32_t> chunkSizes_;
  uint32_t used_ = 0;  // bytes used in the last regular chunk
  int32_t current_ = -1;  // index of the chunk being filled
  std::vector<uint32_t> table_;  // open addressing; 0 = free slot, else id
  uint32_t mask_ = 0;
};

}  // namespace qln
