/*
 * Keys live once in keys_ in insertion order; index_ maps each key to that position for look-ups,
 * and buckets_ groups the same positions by BucketOf, which alone fixes the iteration order. Add
 * extends all three and invalidates a running iteration, so Next and CurrentKey throw until
 * Restart. TIntegerHash keeps values_ parallel to keys_.
 */
#include "common/hash.h"

namespace qln {

THash::THash() : buckets_(kBuckets) {}

uint32_t THash::BucketOf(const std::string& key) {
  // Each byte is shifted in four bits at a time and the top nibble is ORed back into the low bits;
  // only the low 7 bits pick the bucket. For "A": 0x23456741, top nibble 2 sets 0x20, giving 0x61,
  // bucket 97.
  uint32_t h = 0x12345670u;
  for (unsigned char b : key) {
    h = (h << 4) + b;
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h = h | (g >> 24);
  }
  return h & (kBuckets - 1);
}

void THash::CheckKey(const std::string& key) {
  if (key.empty()) throw EHashError("Key cannot be an empty string");
}

size_t THash::Find(const std::string& key) const {
  // An empty key throws here, so Contains("") throws instead of returning false.
  CheckKey(key);
  auto it = index_.find(key);
  return it == index_.end() ? npos : it->second;
}

bool THash::Contains(const std::string& key) const { return Find(key) != npos; }

size_t THash::Add(const std::string& key) {
  CheckKey(key);
  const size_t i = keys_.size();
  keys_.push_back(key);
  buckets_[BucketOf(key)].push_back(i);
  index_.emplace(key, i);
  valid_ = false;  // an iteration begun before cannot go on
  return i;
}

void THash::Restart() {
  valid_ = true;
  bucket_ = 0;
  position_ = 0;
  current_.clear();
}

bool THash::Next() {
  if (!valid_)
    throw EHashError("Cannot get Next as the hash has been modified since Restart was called");
  while (bucket_ < kBuckets) {
    const std::vector<size_t>& b = buckets_[bucket_];
    if (position_ < b.size()) {
      current_ = keys_[b[position_++]];
      return true;
    }
    ++bucket_;
    position_ = 0;
  }
  // Clearing current_ makes CurrentKey throw after the last key, just as before the first Next.
  current_.clear();
  return false;
}

std::string THash::CurrentKey() const {
  if (!valid_)
    throw EHashError(
        "Cannot find CurrentKey as the hash has been modified since Restart was called");
  if (current_.empty())
    throw EHashError("Cannot find CurrentKey as Next has not yet been called after Restart");
  return current_;
}

int32_t TIntegerHash::Value(const std::string& key) const {
  const size_t i = Find(key);
  if (i == npos) throw EHashError("Key \"" + key + "\" not found");
  return values_[i];
}

void TIntegerHash::SetValue(const std::string& key, int32_t value) {
  const size_t i = Find(key);
  if (i != npos) {
    values_[i] = value;
    return;
  }
  // Add returns keys_.size() from before its push, so appending here pairs values_[i] with key i.
  Add(key);
  values_.push_back(value);
}

}  // namespace qln
