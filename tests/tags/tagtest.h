// Helpers for the tag tests.
#pragma once

#include <openssl/evp.h>
#include <sys/resource.h>
#include <csignal>

#include <cstdint>
#include <string>

#include "testutil.h"

namespace qln::test {

inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s += static_cast<char>(x);
  return s;
}

inline std::string Md5(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

// While alive, this process cannot make any file larger than `limit` bytes: a
// simulated full disk. Writes past it fail with EFBIG instead of killing the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(uint64_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace qln::test

namespace qln::test {

// Builders for ID3v2 tags in tests.
inline std::string BE(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
inline std::string Syncsafe(uint32_t v) {
  return Bytes({int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F)});
}
inline std::string Id3Frame(int ver, const std::string& id, const std::string& data, int f1 = 0,
                            int f2 = 0) {
  if (ver == 2) return id + BE(uint32_t(data.size()), 3) + data;
  std::string size = ver == 4 ? Syncsafe(uint32_t(data.size())) : BE(uint32_t(data.size()), 4);
  return id + size + Bytes({f1, f2}) + data;
}
inline std::string Id3Tag(int ver, const std::string& frames, int flags = 0, size_t padding = 0) {
  return "ID3" + Bytes({ver, 0, flags}) + Syncsafe(uint32_t(frames.size() + padding)) + frames +
         std::string(padding, '\0');
}
// A text frame body in encoding 0.
inline std::string Latin(const std::string& s) { return std::string(1, '\0') + s; }

}  // namespace qln::test
