#include "common/checksum.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace qln {

namespace {

constexpr size_t kBufferSize = 256 * 1024;

class TFd {
 public:
  explicit TFd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `count` bytes, retrying after signals; -1 on an error.
ssize_t ReadSome(int fd, unsigned char* buf, size_t count) {
  while (true) {
    const ssize_t n = ::read(fd, buf, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

uint32_t CalcCRC32(const std::string& path) {
  TFd f(path);
  if (f.Get() < 0) return 0;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kBufferSize]);
  uLong crc = crc32(0L, Z_NULL, 0);
  while (true) {
    const ssize_t n = ReadSome(f.Get(), buf.get(), kBufferSize);
    if (n <= 0) break;  // the end, or a read error: what was read so far counts
    crc = crc32(crc, buf.get(), static_cast<uInt>(n));
  }
  return static_cast<uint32_t>(crc);
}

TMD5Digest MD5OfFile(const std::string& path) {
  TFd f(path);
  if (f.Get() < 0)
    throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 is not available");
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kBufferSize]);
  while (true) {
    const ssize_t n = ReadSome(f.Get(), buf.get(), kBufferSize);
    if (n <= 0) break;
    EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<size_t>(n));
  }
  TMD5Digest digest{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
  return digest;
}

std::string DigestToHex(const TMD5Digest& digest) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(32);
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace qln
