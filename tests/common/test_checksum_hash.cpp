/*
 * Checks the file checksum helpers and the THash table. CRC32 and MD5 are tested against fixed
 * digests, and against zlib and OpenSSL results for a file much larger than any read buffer. The
 * hash tests cover counting, the iteration order and the exact error texts for misuse. Keys walks
 * a table by Restart, then Next and CurrentKey. ErrorOf turns an EHashError into its message, so
 * the texts can be compared directly.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <set>

#include "common/checksum.h"
#include "common/hash.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

// CalcCRC32 returns 0 for an empty file, a missing file and a folder alike, so 0 does not tell
// them apart. MD5OfFile throws EFOpenError instead, and DigestToHex prints uppercase hex.
TEST(Checksum, KnownValues) {
  TTempDir dir;
  WriteFileBytes(dir.File("empty"), "");
  WriteFileBytes(dir.File("abc"), "abc");
  WriteFileBytes(dir.File("digits"), "123456789");
  EXPECT_EQ(CalcCRC32(dir.File("abc")), 0x352441C2u);
  EXPECT_EQ(CalcCRC32(dir.File("digits")), 0xCBF43926u);
  EXPECT_EQ(CalcCRC32(dir.File("empty")), 0u);
  EXPECT_EQ(CalcCRC32(dir.File("missing")), 0u);
  EXPECT_EQ(CalcCRC32(dir.Path()), 0u);  // a folder reads as nothing

  EXPECT_EQ(DigestToHex(MD5OfFile(dir.File("empty"))), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(DigestToHex(MD5OfFile(dir.File("abc"))), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_THROW(MD5OfFile(dir.File("missing")), EFOpenError);
  EXPECT_THROW(MD5OfFile(dir.Path()), EFOpenError);
}

TEST(Checksum, FilesLongerThanTheBufferAreCoveredWhole) {
  TTempDir dir;
  // Not a multiple of any buffer size, large enough to be summed in two halves, with a
  // byte pattern that shows misplaced blocks.
  std::string data(17 * 1024 * 1024 + 4097, '\0');
  // The 32-bit state wraps modulo 2^32. Only its top byte is used, since the low bits of such a
  // generator repeat with short periods.
  uint32_t x = 1;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  WriteFileBytes(dir.File("big"), data);
  // crc32(0, Z_NULL, 0) yields zlib's start value. The whole buffer is summed in one call; its
  // size is far below 4 GiB, so the uInt cast does not truncate.
  const uLong crc = crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  EXPECT_EQ(CalcCRC32(dir.File("big")), crc);
  TMD5Digest expected{};
  unsigned int len = 0;
  // EVP_Digest returns 1 on success; its one-shot result is the reference that MD5OfFile must
  // reproduce.
  ASSERT_EQ(EVP_Digest(data.data(), data.size(), expected.data(), &len, EVP_md5(), nullptr), 1);
  EXPECT_EQ(MD5OfFile(dir.File("big")), expected);
}

namespace {
// Restart must come first, and Next returns false once every key has been visited.
std::vector<std::string> Keys(THash& h) {
  std::vector<std::string> keys;
  h.Restart();
  while (h.Next()) keys.push_back(h.CurrentKey());
  return keys;
}

// Only EHashError is caught; any other exception escapes and fails the test.
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const EHashError& e) {
    return e.what();
  }
  return "(no error)";
}
}  // namespace

// Contains is checked before Value, because Value throws for a missing key. Repeating "a" updates
// its entry, so ItemCount stays at 2.
TEST(Hash, CountsTexts) {
  TIntegerHash h;
  for (const char* s : {"a", "b", "a"}) h.SetValue(s, h.Contains(s) ? h.Value(s) + 1 : 1);
  EXPECT_EQ(h.Value("a"), 2);
  EXPECT_EQ(h.Value("b"), 1);
  EXPECT_EQ(h.ItemCount(), 2u);
  EXPECT_EQ(Keys(h), (std::vector<std::string>{"a", "b"}));
}

TEST(Hash, IterationFollowsBucketsThenInsertionOrder) {
  // One-byte keys land in bucket (byte | 0x20) & 127: "a" and "A" share 97, "b" and "B" 98.
  EXPECT_EQ(THash::BucketOf("a"), 97u);
  EXPECT_EQ(THash::BucketOf("A"), 97u);
  EXPECT_EQ(THash::BucketOf("B"), 98u);
  // The keys go in as b, B, A, a. Bucket 97 yields A then a in insertion order, and only then does
  // bucket 98 yield b then B.
  TIntegerHash h;
  for (const char* s : {"b", "B", "A", "a"}) h.SetValue(s, 1);
  EXPECT_EQ(Keys(h), (std::vector<std::string>{"A", "a", "b", "B"}));
  EXPECT_TRUE(h.Contains("a"));
  EXPECT_FALSE(h.Contains("ab"));  // keys compare exactly

  // 10007 is prime and 7919 is not a multiple of it, so i*7919 % 10007 differs for every i below
  // 10007. That gives 5000 distinct keys. The checks then require every key to be seen exactly
  // once, with bucket numbers that never decrease along the walk.
  TIntegerHash many;
  std::set<std::string> added;
  for (int i = 0; i < 5000; ++i) {
    added.insert("key" + std::to_string(i * 7919 % 10007));
    many.SetValue("key" + std::to_string(i * 7919 % 10007), i);
  }
  const std::vector<std::string> seen = Keys(many);
  EXPECT_EQ(seen.size(), added.size());
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), added);
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LE(THash::BucketOf(seen[i - 1]), THash::BucketOf(seen[i]));
}

// An empty key is rejected by both Contains and SetValue, and Value names the missing key in
// quotes.
TEST(Hash, Errors) {
  TIntegerHash h;
  EXPECT_EQ(ErrorOf([&] { h.Contains(""); }), "Key cannot be an empty string");
  EXPECT_EQ(ErrorOf([&] { h.SetValue("", 1); }), "Key cannot be an empty string");
  EXPECT_EQ(ErrorOf([&] { h.Value("zz"); }), "Key \"zz\" not found");

  h.SetValue("x", 1);
  h.Restart();
  EXPECT_EQ(ErrorOf([&] { h.CurrentKey(); }),
            "Cannot find CurrentKey as Next has not yet been called after Restart");
  // Updating an existing key keeps the walk valid. Adding a new key invalidates both Next and
  // CurrentKey until the next Restart.
  ASSERT_TRUE(h.Next());
  h.SetValue("x", 2);  // changing a value does not end the iteration
  EXPECT_EQ(h.CurrentKey(), "x");
  h.SetValue("y", 1);  // adding a key does
  EXPECT_EQ(ErrorOf([&] { h.Next(); }),
            "Cannot get Next as the hash has been modified since Restart was called");
  EXPECT_EQ(ErrorOf([&] { h.CurrentKey(); }),
            "Cannot find CurrentKey as the hash has been modified since Restart was called");
  // After a walk runs to its end, CurrentKey reports the same error as before the first Next.
  h.Restart();
  while (h.Next()) {
  }
  EXPECT_EQ(ErrorOf([&] { h.CurrentKey(); }),
            "Cannot find CurrentKey as Next has not yet been called after Restart");

  THash fresh;  // a new table can be iterated at once
  EXPECT_FALSE(fresh.Next());
}
