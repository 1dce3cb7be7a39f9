/*
 * Low-level file writing for tag saves. ReplaceFileTail rewrites everything from an offset on: it
 * first checks that the file still has the expected old length, reserves room before growing it,
 * and writes the old bytes back when any step fails. ClearReadOnly adds the owner's write bit
 * beforehand if needed. TWindowReader serves byte ranges from memory or through one reusable read
 * buffer over a file.
 */
#include "tags/tagfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qln {

namespace {
std::string ErrnoText() { return std::strerror(errno); }

bool PWriteAll(int fd, const char* p, size_t n, uint64_t offset) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    // An interrupted call is retried, short writes advance and loop, and a write of zero bytes is
    // reported as a full disk.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
  return true;
}
}  // namespace

bool ClearReadOnly(const std::string& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = "cannot open " + path + ": " + ErrnoText();
    return false;
  }
  // Only the owner's write bit is added; the other mode bits are kept.
  if (st.st_mode & S_IWUSR) return true;
  if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
    if (error) *error = "cannot make " + path + " writable: " + ErrnoText();
    return false;
  }
  return true;
}

bool ReplaceFileTail(const std::string& path, uint64_t offset, std::string_view newTail,
                     std::string_view oldTail, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + " " + path + ": " + ErrnoText();
    return false;
  };
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail("cannot open");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return fail("not a regular file:");
  }
  const uint64_t oldSize = static_cast<uint64_t>(st.st_size);
  // Only the length is compared: offset 100 on a 150-byte file needs a 50-byte old tail, else the
  // save is refused as stale.
  if (offset > oldSize || oldSize - offset != oldTail.size()) {
    ::close(fd);
    errno = ESTALE;
    return fail("file changed while saving");
  }
  const uint64_t newSize = offset + newTail.size();
  if (newSize > oldSize) {
    // Reserve the space first: a full disk or a size limit then fails before any change.
    int rc = ::posix_fallocate(fd, static_cast<off_t>(oldSize), static_cast<off_t>(newSize - oldSize));
    if (rc != 0) {
      (void)::ftruncate(fd, static_cast<off_t>(oldSize));
      ::close(fd);
      // posix_fallocate returns its error instead of setting errno.
      errno = rc;
      return fail("cannot write");
    }
  }
  bool ok = PWriteAll(fd, newTail.data(), newTail.size(), offset);
  if (ok && newSize < oldSize) ok = ::ftruncate(fd, static_cast<off_t>(newSize)) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  if (!ok) {
    int saved = errno;
    // Put the old bytes back; the space they need was there before.
    (void)PWriteAll(fd, oldTail.data(), oldTail.size(), offset);
    (void)::ftruncate(fd, static_cast<off_t>(oldSize));
    (void)::fsync(fd);
    ::close(fd);
    errno = saved;
    return fail("cannot write");
  }
  ::close(fd);
  return true;
}

TWindowReader::TWindowReader(const TReadFile& file, uint64_t begin, uint64_t end, size_t window)
    : file_(&file), bufferStart_(begin), end_(end < file.Size() ? end : file.Size()),
      window_(window) {}

TWindowReader::TWindowReader(std::string_view data) : memory_(data), end_(data.size()) {}

const unsigned char* TWindowReader::Get(uint64_t offset, size_t count) {
  // Written so that no addition can overflow; null when the range runs past the end.
  if (offset > end_ || count > end_ - offset) return nullptr;
  if (!file_) return reinterpret_cast<const unsigned char*>(memory_.data() + offset);
  if (offset >= bufferStart_ && offset + count <= bufferStart_ + bufferLen_)
    return reinterpret_cast<const unsigned char*>(buffer_.data() + (offset - bufferStart_));
  // Reads at least a window from the offset, clipped to the end: with window 4096 and end 10000,
  // Get(8000, 10) reads 2000 bytes. Pointers returned earlier then go stale.
  uint64_t want = count > window_ ? count : window_;
  if (want > end_ - offset) want = end_ - offset;
  if (buffer_.size() < want) buffer_.resize(static_cast<size_t>(want));
  size_t got = file_->ReadAt(offset, buffer_.data(), static_cast<size_t>(want));
  bufferStart_ = offset;
  bufferLen_ = got;
  // A short read leaves the buffer marked with what arrived, but the call fails.
  if (got < count) return nullptr;
  return reinterpret_cast<const unsigned char*>(buffer_.data());
}

}  // namespace qln
