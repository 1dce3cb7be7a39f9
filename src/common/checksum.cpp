#include "common/checksum.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace qln {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr size_t kCrcBufferSize = 128 * 1024;
constexpr uint64_t kParallelFrom = 16ull << 20;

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

namespace {

// CRC-32 of `count` bytes from `offset` on (fewer when the file ends first); `done` gets the
// number of bytes covered.
uLong CrcOfRange(int fd, uint64_t offset, uint64_t count, uint64_t& done) {
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kCrcBufferSize]);
  uLong crc = crc32(0L, Z_NULL, 0);
  done = 0;
  while (done < count) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCrcBufferSize, count - done));
    const ssize_t n = ::pread(fd, buf.get(), want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or a read error: what was read so far counts
    crc = crc32(crc, buf.get(), static_cast<uInt>(n));
    done += static_cast<uint64_t>(n);
  }
  return crc;
}

}  // namespace

uint32_t CalcCRC32(const std::string& path) {
  TFd f(path);
  if (f.Get() < 0) return 0;
  struct stat st {};
  const uint64_t size = ::fstat(f.Get(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t pos = 0;
  // zlib's table CRC is slower than reading from the page cache, so a large file is
  // split in two halves summed on two cores and joined with crc32_combine.
  if (size >= kParallelFrom && std::thread::hardware_concurrency() >= 2) {
    const uint64_t half = (size / 2) & ~uint64_t{(1 << 20) - 1};
    uint64_t doneA = 0, doneB = 0;
    uLong crcB = 0;
    std::thread second([&] { crcB = CrcOfRange(f.Get(), half, size - half, doneB); });
    const uLong crcA = CrcOfRange(f.Get(), 0, half, doneA);
    second.join();
    if (doneA < half) return static_cast<uint32_t>(crcA);  // the file shrank: stop where it ended
    crc = crc32_combine64(crcA, crcB, static_cast<z_off64_t>(doneB));
    pos = half + doneB;
    if (doneB < size - half) return static_cast<uint32_t>(crc);
  }
  // The rest up to the end, which is the whole file when it is small or has grown.
  uint64_t done = 0;
  const uLong tail = CrcOfRange(f.Get(), pos, UINT64_MAX - pos, done);
  crc = crc32_combine64(crc, tail, static_cast<z_off64_t>(done));
  return static_cast<uint32_t>(crc);
}

TMD5Digest MD5OfFile(const std::string& path) {
  TFd f(path);
  if (f.Get() < 0)
    throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  struct stat st {};
  if (::fstat(f.Get(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(EISDIR));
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
