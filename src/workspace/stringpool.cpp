#include "workspace/stringpool.h"

#include <cstring>

namespace qln {

TStringPool::TStringPool() { Clear(); }

void TStringPool::Clear() {
  entries_.clear();
  chunks_.clear();
  chunkSizes_.clear();
  used_ = 0;
  current_ = -1;
  // Id 0: the empty text, in a chunk of its own so Get(0) needs no special case.
  chunks_.push_back(std::make_unique<char[]>(1));
  chunkSizes_.push_back(1);
  entries_.push_back({0, 0, 0});
  table_.assign(1024, 0);
  mask_ = 1023;
}

uint64_t TStringPool::Hash(std::string_view s) {
  // FNV-1a over 8-byte words, then a final mix: fast on short texts.
  uint64_t h = 0xcbf29ce484222325ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

uint32_t TStringPool::Store(std::string_view s) {
  const uint32_t len = static_cast<uint32_t>(s.size());
  uint32_t chunk, offset;
  if (len > kChunkSize / 4) {
    // A long text gets a chunk of its own so regular chunks stay dense.
    chunks_.push_back(std::make_unique<char[]>(len));
    chunkSizes_.push_back(len);
    chunk = static_cast<uint32_t>(chunks_.size() - 1);
    offset = 0;
  } else {
    if (current_ < 0 || used_ + len > kChunkSize) {
      chunks_.push_back(std::make_unique<char[]>(kChunkSize));
      chunkSizes_.push_back(kChunkSize);
      current_ = static_cast<int32_t>(chunks_.size() - 1);
      used_ = 0;
    }
    chunk = static_cast<uint32_t>(current_);
    offset = used_;
    used_ += len;
  }
  std::memcpy(chunks_[chunk].get() + offset, s.data(), len);
  entries_.push_back({chunk, offset, len});
  return static_cast<uint32_t>(entries_.size() - 1);
}

void TStringPool::Grow() {
  std::vector<uint32_t> old;
  old.swap(table_);
  table_.assign(old.size() * 2, 0);
  mask_ = static_cast<uint32_t>(table_.size() - 1);
  for (uint32_t id : old) {
    if (!id) continue;
    uint64_t slot = Hash(Get(id)) & mask_;
    while (table_[slot]) slot = (slot + 1) & mask_;
    table_[slot] = id;
  }
}

uint32_t TStringPool::Intern(std::string_view s) {
  if (s.empty()) return 0;
  uint64_t slot = Hash(s) & mask_;
  while (uint32_t id = table_[slot]) {
    if (Get(id) == s) return id;
    slot = (slot + 1) & mask_;
  }
  const uint32_t id = Store(s);
  table_[slot] = id;
  // Keep the table at most half full.
  if (static_cast<uint64_t>(entries_.size()) * 2 > table_.size()) Grow();
  return id;
}

size_t TStringPool::MemoryBytes() const {
  size_t n = entries_.capacity() * sizeof(Entry) + table_.capacity() * sizeof(uint32_t) +
             chunks_.capacity() * sizeof(chunks_[0]) + chunkSizes_.capacity() * 4;
  for (uint32_t s : chunkSizes_) n += s;
  return n;
}

}  // namespace qln
