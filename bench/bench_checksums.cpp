// Throughput of CalcCRC32 and MD5OfFile on a 1 GiB file in the page cache, as ratios
// against plainly reading the same file and against md5sum, all measured in this run.
// Usage: bench_checksums [size in MiB, default 1024]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/checksum.h"
#include "common/system.h"

using namespace qln;
using Clock = std::chrono::steady_clock;

namespace {

// Converts the span between two steady_clock readings to seconds; steady_clock is not moved by
// changes to the system clock.
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Best of `runs` timings of f.
template <typename F>
double Best(int runs, F f) {
  // Starts far above any real timing so the first run always replaces it; keeping the minimum
  // drops runs slowed by other work on the machine.
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

uint64_t PlainRead(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  // Reads in 256 KiB chunks and discards the bytes, returning only their count, so this is the
  // least work any checksum over the file must also do.
  std::unique_ptr<char[]> buf(new char[256 * 1024]);
  uint64_t total = 0;
  ssize_t n;
  while ((n = read(fd, buf.get(), 256 * 1024)) > 0) total += static_cast<uint64_t>(n);
  close(fd);
  return total;
}

// Runs md5sum on the file (no shell) and returns its digest text.
std::string Md5sum(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, the pipe's write end becomes standard output, so the line md5sum prints goes
    // into the pipe.
    dup2(fds[1], 1);
    close(fds[0]);
    // execlp searches PATH and passes the file name as one argument without a shell, so spaces or
    // shell characters in the path need no quoting.
    execlp("md5sum", "md5sum", path.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit leaves the stdio buffers copied by fork unflushed.
    _exit(127);
  }
  close(fds[1]);
  char buf[64] = {};
  // md5sum's line begins with the 32 hex digits of the digest, so only those are read; if fewer
  // than 32 arrive, an empty string is returned.
  const ssize_t n = read(fds[0], buf, 32);
  close(fds[0]);
  int status = 0;
  // Waiting for the child makes each timed run include md5sum's whole run and leaves no finished
  // child behind.
  waitpid(pid, &status, 0);
  return n == 32 ? std::string(buf, 32) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // The argument is in MiB; a text strtoull cannot parse gives 0.
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  // For example 1024 << 20 = 1,073,741,824 bytes, the 1 GiB default.
  const uint64_t size = mib << 20;
  const std::string path = TempPath() + "qln-bench-checksums-" + std::to_string(getpid()) + ".bin";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::unique_ptr<uint32_t[]> block(new uint32_t[1 << 20]);
    uint32_t x = 12345;
    // Each pass writes one block of 1 << 20 four-byte words, 4 MiB; 1024 MiB takes 256 passes.
    for (uint64_t written = 0; written < size; written += 4u << 20) {
      // A linear congruential step; x carries on across blocks, so no two blocks repeat, and the
      // fixed seed writes the same content, and the same crc, every run.
      for (size_t i = 0; i < (1u << 20); ++i) block[i] = x = x * 1664525u + 1013904223u;
      std::fwrite(block.get(), 1, 4u << 20, f);
    }
    std::fclose(f);
  }
  // This untimed read loads the file into the page cache, so every timed run below reads from
  // memory, not the disk.
  PlainRead(path);  // into the page cache

  uint32_t crc = 0;
  TMD5Digest md5{};
  std::string sum;
  const int runs = 3;
  // Each lambda captures by reference, so the last run's crc, digest and md5sum text stay
  // available for the printout.
  const double tRead = Best(runs, [&] { PlainRead(path); });
  const double tCrc = Best(runs, [&] { crc = CalcCRC32(path); });
  const double tMd5 = Best(runs, [&] { md5 = MD5OfFile(path); });
  const double tMd5sum = Best(runs, [&] { sum = Md5sum(path); });
  std::remove(path.c_str());

  const double gb = static_cast<double>(size) / 1e9;
  std::printf("file: %llu MiB in the page cache, best of %d runs\n",
              static_cast<unsigned long long>(mib), runs);
  std::printf("plain read   %7.2f GB/s\n", gb / tRead);
  std::printf("CalcCRC32    %7.2f GB/s  ratio to read   %.2f  (aim >= 0.80)  crc %08X\n",
              gb / tCrc, tRead / tCrc, crc);
  std::printf("MD5OfFile    %7.2f GB/s  ratio to read   %.2f\n", gb / tMd5, tRead / tMd5);
  std::printf("md5sum       %7.2f GB/s\n", gb / tMd5sum);
  // md5sum's text is upper-cased before it is compared with DigestToHex; if md5sum failed, sum is
  // empty and the line says DIFFER.
  std::printf("MD5OfFile / md5sum ratio %.2f  (aim >= 0.90)  digests %s\n", tMd5sum / tMd5,
              DigestToHex(md5) == [&] {
                std::string u = sum;
                for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return u;
              }()
                  ? "agree"
                  : "DIFFER");
  return 0;
}
