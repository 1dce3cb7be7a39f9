// Safe file changes. A file is rebuilt by writing its new content to a fresh
// temporary file in the same folder, flushing it to disk, giving it the
// original's permissions and renaming it over the original in one step. The
// original is never deleted first, and no existing file is ever overwritten
// by the temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

// Random access to a file opened for reading; every read is bounded by the file size.
class TReadFile {
 public:
  TReadFile() = default;
  explicit TReadFile(const std::string& path) { Open(path); }
  ~TReadFile();
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Handle() const { return fd_; }
  uint64_t Size() const { return size_; }
  // Reads up to `count` bytes at `offset`; returns the number read (0 at or past the end).
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
  // Reads exactly `count` bytes at `offset`; false when the file holds fewer.
  bool ReadExact(uint64_t offset, void* buffer, size_t count) const;
  // Reads up to `count` bytes at `offset` into a string.
  std::string ReadString(uint64_t offset, size_t count) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Writes the new version of a file. Nothing changes on disk until Commit() succeeds;
// a writer destroyed without a successful Commit() removes its temporary file.
class TSafeFileWriter {
 public:
  // `target` is the file to replace (it need not exist yet).
  explicit TSafeFileWriter(std::string target);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  // Creates the temporary file next to the target.
  bool Open();
  bool Write(const void* data, size_t count);
  bool Write(std::string_view data) { return Write(data.data(), data.size()); }
  // Copies `count` bytes from `source` starting at `offset`.
  bool CopyFrom(const TReadFile& source, uint64_t offset, uint64_t count);
  // Flushes to disk, takes the target's permissions and renames over the target.
  bool Commit();
  // Removes the temporary file; the target stays untouched.
  void Discard();

  const std::string& TempPath() const { return tempPath_; }
  // What went wrong, for the log.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what);

  std::string target_;
  std::string tempPath_;
  std::string error_;
  int fd_ = -1;
  bool failed_ = false;
};

// Writes `data` at `offset` of an existing file in place (the file keeps its size
// unless the write reaches past its end) and flushes it. False, with `error` set, on failure.
bool WriteInPlace(const std::string& path, uint64_t offset, std::string_view data,
                  std::string* error = nullptr);
// Cuts an existing file to `size` bytes.
bool TruncateFile(const std::string& path, uint64_t size, std::string* error = nullptr);

// Replaces a whole file with `content` through TSafeFileWriter.
bool WriteFileAtomically(const std::string& path, std::string_view content,
                         std::string* error = nullptr);

// Whole-file read for small files (settings, playlists); false when it cannot be read
// or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& content,
                   uint64_t maxBytes = 64ull * 1024 * 1024);

}  // namespace qln
