/*
 * Tests the file writing helpers. TSafeFileWriter builds new content apart from the target and
 * replaces the target only on Commit, keeping its permissions and leaving no temporary file.
 * Without Commit, the original stays as it was. The tests also cover bounded reads through
 * TReadFile, the all-in-one WriteFileAtomically and in-place overwrite and truncation.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/safefile.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

// Mode 0640 is set first, so Commit must carry the old permissions over. The neighbouring "~" file
// checks that the writer does not use that name.
TEST(SafeFile, ReplacesContentAndKeepsPermissions) {
  TTempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, "old content");
  ::chmod(path.c_str(), 0640);
  WriteFileBytes(path + "~", "unrelated file");  // never touched

  TSafeFileWriter w(path);
  ASSERT_TRUE(w.Open());
  // src reads the original while the writer is open, so the target must still be unchanged at this
  // point. CopyFrom(src, 4, 7) copies the seven bytes "content" that start at offset 4 of "old
  // content".
  TReadFile src(path);
  ASSERT_TRUE(w.Write("new "));
  ASSERT_TRUE(w.CopyFrom(src, 4, 7));
  ASSERT_TRUE(w.Commit()) << w.Error();

  EXPECT_EQ(ReadFileBytes(path), "new content");
  EXPECT_EQ(ReadFileBytes(path + "~"), "unrelated file");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// Destroying the writer without Commit must keep the original and leave no extra file in the
// folder.
TEST(SafeFile, DiscardLeavesOriginal) {
  TTempDir dir;
  const std::string path = dir.File("a.ogg");
  WriteFileBytes(path, "original");
  {
    TSafeFileWriter w(path);
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.Write("half"));
  }  // destroyed without Commit
  EXPECT_EQ(ReadFileBytes(path), "original");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The folder is made read-only, so the replacement cannot be created. WriteFileAtomically must
// return false with a message and leave the original intact. The mode is restored before the read,
// so the temporary folder can be removed.
TEST(SafeFile, ReadOnlyFolderFailsCleanly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TTempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteFileBytes(path, "original");
  ::chmod(dir.Path().c_str(), 0555);
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(path, "new", &error));
  EXPECT_FALSE(error.empty());
  ::chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(ReadFileBytes(path), "original");
}

// ReadString clamps to the file end: offset 8 with length 100 gives two bytes, and offset 10 gives
// none. ReadExact is all or nothing: 8 + 4 passes the end, while 6 + 4 ends exactly at it.
TEST(SafeFile, ReadFileBounds) {
  TTempDir dir;
  WriteFileBytes(dir.File("x"), "0123456789");
  TReadFile f(dir.File("x"));
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 10u);
  EXPECT_EQ(f.ReadString(8, 100), "89");
  EXPECT_EQ(f.ReadString(10, 1), "");
  char buf[4];
  EXPECT_FALSE(f.ReadExact(8, buf, 4));
  EXPECT_TRUE(f.ReadExact(6, buf, 4));
  EXPECT_FALSE(TReadFile(dir.Path()).IsOpen());  // a folder is not a file
}

// WriteInPlace overwrites bytes at an offset without changing the size; TruncateFile then cuts the
// file to 4 bytes.
TEST(SafeFile, InPlaceWrite) {
  TTempDir dir;
  WriteFileBytes(dir.File("x"), "0123456789");
  ASSERT_TRUE(WriteInPlace(dir.File("x"), 2, "ab"));
  EXPECT_EQ(ReadFileBytes(dir.File("x")), "01ab456789");
  ASSERT_TRUE(TruncateFile(dir.File("x"), 4));
  EXPECT_EQ(ReadFileBytes(dir.File("x")), "01ab");
}
