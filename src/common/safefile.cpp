/*
 * Reads files at given offsets and replaces files by writing a hidden temporary sibling, flushing
 * it, giving it the target's mode and owner, and renaming it over the target. TReadFile keeps a
 * descriptor and the size seen at Open, and every read is clipped to that size. TSafeFileWriter
 * expects Open, then any number of Write or CopyFrom calls, then Commit. The first failure sets
 * failed_ and keeps its message, and every later call returns false until Open starts over.
 * Discard, also run by the destructor, removes the temporary file unless Commit already renamed
 * it; WriteInPlace and TruncateFile change an existing file directly instead.
 */
#include "common/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qln {

namespace {
// errno must be read right after the failing call, because any later library call may change it.
std::string ErrnoText() { return std::strerror(errno); }

// "/a/b.txt" gives "/a", "b.txt" gives "." and "/b.txt" gives "/".
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write may take fewer bytes than asked, so the loop advances by what it took. An interrupted call
// is retried, and a write of zero bytes is reported as ENOSPC so that the caller's message has a
// reason.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
}  // namespace

// ---- TReadFile ----------------------------------------------------------

TReadFile::~TReadFile() { Close(); }

// Closing first lets one object be reopened without leaking the old descriptor.
bool TReadFile::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  // Only regular files pass, because the size of a directory, device or pipe does not bound its
  // readable bytes.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  // The size is taken once here, so reads never see bytes appended later.
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void TReadFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

// pread takes its own offset and leaves the descriptor's position alone, which lets this method be
// const. A read that fails or meets an early end stops the loop, and the short count is returned.
size_t TReadFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  if (fd_ < 0 || offset >= size_) return 0;
  // With size 100, offset 90 and count 50, count becomes 10.
  if (count > size_ - offset) count = static_cast<size_t>(size_ - offset);
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t r = ::pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

bool TReadFile::ReadExact(uint64_t offset, void* buffer, size_t count) const {
  return ReadAt(offset, buffer, count) == count;
}

std::string TReadFile::ReadString(uint64_t offset, size_t count) const {
  if (offset >= size_) return {};
  // Clipping before the string is allocated keeps a huge count from allocating more than the file
  // holds; the resize then drops any bytes that could not be read.
  if (count > size_ - offset) count = static_cast<size_t>(size_ - offset);
  std::string s(count, '\0');
  s.resize(ReadAt(offset, s.data(), count));
  return s;
}

// ---- TSafeFileWriter ----------------------------------------------------

TSafeFileWriter::TSafeFileWriter(std::string target) : target_(std::move(target)) {}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

// Only the first failure's text is kept, so the log shows the cause rather than a follow-on error.
bool TSafeFileWriter::Fail(const std::string& what) {
  if (!failed_) error_ = what + ": " + ErrnoText();
  failed_ = true;
  return false;
}

bool TSafeFileWriter::Open() {
  Discard();
  failed_ = false;
  error_.clear();
  // A hidden, uniquely named sibling: mkstemp never opens an existing file.
  std::string pattern = FolderOf(target_) + "/." + NameOf(target_) + ".qln-XXXXXX";
  // For target "/m/a.mp3" the pattern is "/m/.a.mp3.qln-XXXXXX". mkstemp rewrites the six X's in
  // place, so it needs this writable, NUL-terminated copy, and the target's folder keeps the later
  // rename on one file system.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_ = ::mkstemp(buf.data());
  if (fd_ < 0) return Fail("cannot create a temporary file in " + FolderOf(target_));
  tempPath_ = buf.data();
  return true;
}

bool TSafeFileWriter::Write(const void* data, size_t count) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteAll(fd_, static_cast<const char*>(data), count))
    return Fail("cannot write " + tempPath_);
  return true;
}

bool TSafeFileWriter::CopyFrom(const TReadFile& source, uint64_t offset, uint64_t count) {
  if (fd_ < 0 || failed_) return false;
  // The copy goes through a 1 MiB buffer, so 2.5 MiB is written as 1 MiB, 1 MiB and 0.5 MiB.
  std::vector<char> buf(1 << 20);
  while (count > 0) {
    size_t chunk = count < buf.size() ? static_cast<size_t>(count) : buf.size();
    size_t got = source.ReadAt(offset, buf.data(), chunk);
    if (got != chunk) {
      // A short read leaves errno unspecified, so EIO is set to give Fail a reason.
      errno = EIO;
      return Fail("cannot read the original file");
    }
    if (!Write(buf.data(), got)) return false;
    offset += got;
    count -= got;
  }
  return true;
}

bool TSafeFileWriter::Commit() {
  if (fd_ < 0 || failed_) return false;
  struct stat st {};
  // mkstemp creates the file with mode 0600. It therefore takes the target's permission bits
  // (07777 keeps setuid, setgid and sticky) and owner, or, for a new file, 0666 less the umask.
  if (::stat(target_.c_str(), &st) == 0) {
    ::fchmod(fd_, st.st_mode & 07777);
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // Only the owner's group may be impossible to keep; the content matters more.
    }
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  // Flushing before the rename means the name never points at content that is not yet on disk.
  if (::fsync(fd_) != 0) return Fail("cannot flush " + tempPath_);
  if (::close(fd_) != 0) {
    // The descriptor is released even when close reports an error, so it must not be closed again.
    fd_ = -1;
    return Fail("cannot close " + tempPath_);
  }
  fd_ = -1;
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + target_);
  // After the rename the temporary name no longer exists; clearing it stops Discard from unlinking
  // that name later.
  tempPath_.clear();
  // Flushing the folder makes the rename itself durable. A failure here is ignored because the
  // replacement has already happened.
  int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void TSafeFileWriter::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

// ---- helpers ------------------------------------------------------------

bool WriteInPlace(const std::string& path, uint64_t offset, std::string_view data,
                  std::string* error) {
  // Without O_CREAT the file must already exist, and without O_TRUNC the bytes outside the written
  // range stay.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + " for writing: " + ErrnoText();
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::pwrite(fd, data.data() + done, data.size() - done,
                         static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  // The message is built before close so that errno still belongs to the failed call.
  if (!ok && error) *error = "cannot write " + path + ": " + ErrnoText();
  ::close(fd);
  return ok;
}

bool TruncateFile(const std::string& path, uint64_t size, std::string* error) {
  // A size larger than the file extends it with zero bytes.
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
    if (error) *error = "cannot shorten " + path + ": " + ErrnoText();
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  TSafeFileWriter w(path);
  // Each step runs only if the previous one succeeded, and Error() holds the first failure. The
  // writer's destructor removes the temporary file when Commit was not reached.
  bool ok = w.Open() && w.Write(content) && w.Commit();
  if (!ok && error) *error = w.Error();
  return ok;
}

bool ReadWholeFile(const std::string& path, std::string& content, uint64_t maxBytes) {
  TReadFile f;
  // The size check comes before any allocation, and the final comparison catches a file that
  // shrank while it was read.
  if (!f.Open(path) || f.Size() > maxBytes) return false;
  content = f.ReadString(0, static_cast<size_t>(f.Size()));
  return content.size() == f.Size();
}

}  // namespace qln
