// A table of distinct, non-empty text keys with a resumable iteration, and the
// counting table built on it. The iteration order is part of the behaviour (the
// statistics list their rows in it): 128 buckets in ascending order, the keys of a
// bucket in insertion order, with the bucket chosen by a fixed hash of the key's bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace qln {

class EHashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class THash {
 public:
  THash();
  virtual ~THash() = default;

  bool Contains(const std::string& key) const;
  // Starts an iteration before the first key.
  void Restart();
  // Moves to the next key; false after the last one.
  bool Next();
  std::string CurrentKey() const;
  size_t ItemCount() const { return keys_.size(); }

  // The bucket (0..127) a key goes into.
  static uint32_t BucketOf(const std::string& key);

 protected:
  static constexpr size_t npos = static_cast<size_t>(-1);
  // Index of the key in insertion order, or npos.
  size_t Find(const std::string& key) const;
  // Adds a new key (which must not be present) and returns its index; ends a running iteration.
  size_t Add(const std::string& key);
  static void CheckKey(const std::string& key);

 private:
  static constexpr uint32_t kBuckets = 128;
  std::vector<std::string> keys_;                 // in insertion order
  std::vector<std::vector<size_t>> buckets_;      // indices into keys_, insertion order
  std::unordered_map<std::string, size_t> index_; // fast look-up; the order lives in buckets_
  bool valid_ = true;
  uint32_t bucket_ = 0;
  size_t position_ = 0;  // position of the next key within bucket_
  std::string current_;
};

class TIntegerHash : public THash {
 public:
  // The value of an existing key; throws when the key is missing.
  int32_t Value(const std::string& key) const;
  // Sets the value, adding the key when it is new.
  void SetValue(const std::string& key, int32_t value);

 private:
  std::vector<int32_t> values_;
};

}  // namespace qln
