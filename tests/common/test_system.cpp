/*
 * Tests the system helpers. They cover the temp folder and system variables, file type names,
 * volume labels read from a folder of udev-style links, file owner and login name, remote session
 * detection and recursive file search. They also cover M3U playlist reading and HTTP downloads
 * from a small in-process server on the loopback address. TEnv sets or removes one environment
 * variable and restores the old state when the scope ends.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "common/language.h"
#include "common/system.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class TEnv {
 public:
  // The old value is copied into old_, because setenv may invalidate the pointer getenv returned.
  // A null value removes the variable.
  TEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Creates any missing parent folders, then writes a one-byte file.
void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFileBytes(path, "x");
}

}  // namespace

// TempPath follows TMPDIR and always ends in '/'. %SYSTEMROOT% expands to "/" and %SYSTEMDRIVE% to
// nothing, so "%SYSTEMDRIVE%/music/%SYSTEMDRIVE%" becomes "/music/". The lowercase form is left as
// it is.
TEST(System, FoldersAndVariables) {
  TTempDir dir;
  {
    TEnv env("TMPDIR", dir.Path().c_str());
    EXPECT_EQ(TempPath(), dir.Path());
  }
  EXPECT_EQ(TempPath().back(), '/');
  EXPECT_EQ(WindowsDir(), "/");
  EXPECT_EQ(ExpandSystemVars("%SYSTEMROOT%Media"), "/Media");
  EXPECT_EQ(ExpandSystemVars("%SYSTEMDRIVE%/music/%SYSTEMDRIVE%"), "/music/");
  EXPECT_EQ(ExpandSystemVars("%systemroot%"), "%systemroot%");
}

// With no known type, the result is the extension followed by " File", even for an empty
// extension.
TEST(System, FileTypeDescriptions) {
  const std::string mp3 = FileTypeFromExt("mp3");
  EXPECT_FALSE(mp3.empty());
  EXPECT_NE(mp3, "mp3 File");  // shared-mime-info knows MP3
  EXPECT_NE(FileTypeFromExt("ogg"), "ogg File");
  EXPECT_EQ(FileTypeFromExt("qlnzzq"), "qlnzzq File");
  EXPECT_EQ(FileTypeFromExt(""), " File");
}

// A path with no known label falls back to text 128, with the path in place of %s.
// UnescapeUdevName decodes each complete \x escape of two hex digits and keeps an incomplete one
// verbatim.
TEST(System, VolumeLabels) {
  SetLanguageText(128, "Drive %s");
  EXPECT_EQ(VolumeLabel("/no/such/path"), "Drive /no/such/path");
  EXPECT_FALSE(VolumeLabel("/").empty());

  const std::pair<const char*, const char*> names[] = {
      {"My\\x20Music", "My Music"}, {"plain", "plain"}, {"a\\x2fb", "a/b"}, {"bad\\x2", "bad\\x2"}};
  for (auto [in, out] : names) EXPECT_EQ(detail::UnescapeUdevName(in), out);

  // The temporary folder stands in for a by-label directory. LabelOfDevice must find the link
  // whose target is the given device and return its unescaped name, or "" when no link points
  // there.
  TTempDir dir;
  WriteFileBytes(dir.File("sda1"), "");
  WriteFileBytes(dir.File("sdb1"), "");
  fs::create_directory(dir.File("by-label"));
  fs::create_symlink("../sdb1", dir.File("by-label/Other"));
  fs::create_symlink("../sda1", dir.File("by-label/My\\x20Music"));
  EXPECT_EQ(detail::LabelOfDevice(dir.File("sda1"), dir.File("by-label")), "My Music");
  WriteFileBytes(dir.File("sdc1"), "");
  EXPECT_EQ(detail::LabelOfDevice(dir.File("sdc1"), dir.File("by-label")), "");
  ClearLanguageTexts();
}

// FileOwner reports the host name as the domain and the owner's user name as the account, and
// returns false for a missing file. LoginName is the user name in lowercase.
TEST(System, OwnerAndLogin) {
  TTempDir dir;
  WriteFileBytes(dir.File("f"), "");
  std::string domain, account;
  ASSERT_TRUE(FileOwner(dir.File("f"), domain, account));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(domain, host);
  EXPECT_EQ(account, getpwuid(getuid())->pw_name);
  EXPECT_FALSE(FileOwner(dir.File("missing"), domain, account));

  const std::string login = LoginName();
  EXPECT_FALSE(login.empty());
  EXPECT_EQ(login, [] {
    std::string s = getpwuid(getuid())->pw_name;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }());
}

// All four variables are removed first, then each one alone must make IsRemoteSession true. The
// inner TEnv removes it again after each pass.
TEST(System, RemoteSessionProbe) {
  TEnv a("SSH_CONNECTION", nullptr), b("SSH_CLIENT", nullptr), c("SSH_TTY", nullptr),
      d("XRDP_SESSION", nullptr);
  EXPECT_FALSE(IsRemoteSession());
  for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "XRDP_SESSION"}) {
    TEnv set(name, "1");
    EXPECT_TRUE(IsRemoteSession()) << name;
  }
}

// The expected list shows the mask matching B.MP3 and .hidden.mp3, and leaving out c.txt, the
// folder named folder.mp3 and the file under .git. The link back to root must not make the walk
// loop. The results are compared as sorted sets first, then checked for their order.
TEST(System, FindFilesRecursiveListsFilesThenSubfolders) {
  TTempDir dir;
  const std::string root = dir.Path() + "music/";
  for (const char* f : {"a.mp3", "B.MP3", "c.txt", ".hidden.mp3", "sub/d.mp3", "sub/deeper/f.mp3",
                        ".git/e.mp3", "sub2/g.mp3"})
    Touch(root + f);
  fs::create_directory(root + "folder.mp3");               // a folder is no file
  fs::create_directory_symlink(root, root + "sub/loop");  // a link back up ends the walk
  std::vector<std::string> found;
  FindFilesRecursive(root + "*.mp3", found);

  std::vector<std::string> expected = {root + "a.mp3",          root + "B.MP3",
                                       root + ".hidden.mp3",    root + "sub/d.mp3",
                                       root + "sub/deeper/f.mp3", root + "sub2/g.mp3"};
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  // The folder's own files come before anything of its subfolders, and a subfolder's
  // files before those of its own subfolders.
  auto at = [&](const std::string& f) { return std::find(found.begin(), found.end(), root + f) - found.begin(); };
  for (const char* top : {"a.mp3", "B.MP3", ".hidden.mp3"})
    for (const char* below : {"sub/d.mp3", "sub/deeper/f.mp3", "sub2/g.mp3"})
      EXPECT_LT(at(top), at(below));
  EXPECT_LT(at("sub/d.mp3"), at("sub/deeper/f.mp3"));

  // "*.*" in a folder without subfolders finds its one file, and a missing folder gives an empty
  // result, not an error.
  found.clear();
  FindFilesRecursive(root + "sub/deeper/*.*", found);
  EXPECT_EQ(found, std::vector<std::string>{root + "sub/deeper/f.mp3"});
  found.clear();
  FindFilesRecursive(dir.Path() + "nothing/*.mp3", found);
  EXPECT_TRUE(found.empty());
}

// The playlist mixes a BOM, CRLF and LF line ends, and #-lines in both cases. It also has a blank
// line, a missing file and a bare folder name. Its paths come as backslash relative, absolute,
// drive-lettered, backslash absolute and with "..", plus one name in Latin-1. Results are appended
// after "kept", with every path resolved to an existing file under its real UTF-8 name. A missing
// playlist leaves the list untouched.
TEST(System, ReadM3uResolvesTheThreeCandidates) {
  TTempDir dir;
  const std::string music = dir.Path() + "music/";
  for (const char* f : {"rock/a.mp3", "b.mp3", "c.mp3", "d.mp3", "caf\xC3\xA9.mp3"}) Touch(music + f);
  Touch(dir.Path() + "elsewhere/e.mp3");
  std::string windowsStyle = "C:" + music + "c.mp3";
  std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
  std::string rootRelative = dir.Path() + "elsewhere/e.mp3";
  std::replace(rootRelative.begin(), rootRelative.end(), '/', '\\');
  const std::string playlist = "\xEF\xBB\xBF#EXTM3U\r\n"
                               "#EXTINF:123,Artist - Title\r\n"
                               "rock\\a.mp3\r\n" +
                               music + "b.mp3\r\n" + windowsStyle + "\r\n" + rootRelative +
                               "\n"
                               "missing.mp3\n"
                               "\n"
                               "rock\n"
                               "#extinf:1,d.mp3\n"
                               "rock/../d.mp3\n"
                               "caf\xE9.mp3\n";  // Latin-1, as Windows wrote it
  WriteFileBytes(music + "list.m3u", playlist);
  std::vector<std::string> list = {"kept"};
  ReadM3uFileList(music + "list.m3u", list);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", music + "rock/a.mp3", music + "b.mp3",
                                            music + "c.mp3", dir.Path() + "elsewhere/e.mp3",
                                            music + "d.mp3", music + "caf\xC3\xA9.mp3"}));
  ReadM3uFileList(music + "missing.m3u", list);
  EXPECT_EQ(list.size(), 7u);
}

// ---- downloads from a server on the loopback address ------------------------------------

namespace {

// Binding with port 0 lets the system choose a free loopback port, and getsockname reads it back.
// A background thread serves one request per connection: /ok returns "hello world", /moved
// redirects to /ok, and any other path gets a 404.
class TTinyHttpServer {
 public:
  TTinyHttpServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TTinyHttpServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Port() const { return port_; }

 private:
  // The 50 ms poll lets the loop see stop_ regularly, so the destructor's join returns. The 300 ms
  // limit per read keeps a silent client from holding the loop. Reading stops at the blank line
  // that ends the headers.
  void Serve() {
    // Bounded: ends when the test is over, and gives up on a silent client.
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (poll(&q, 1, 300) <= 0) break;
        const ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      std::string response;
      if (request.rfind("GET /ok ", 0) == 0)
        response = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world";
      else if (request.rfind("GET /moved ", 0) == 0)
        response = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      else
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
      (void)!write(c, response.data(), response.size());
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  // stop_ is atomic because the test thread writes it while the server thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// Both successful downloads, one of them through the redirect, write the body. Every failure must
// leave the existing target unchanged and create no file, so the folder ends with exactly
// update.txt and moved.txt.
TEST(System, DownloadFile) {
  TTempDir dir;
  TTinyHttpServer server;
  const std::string target = dir.File("update.txt");
  EXPECT_TRUE(DownloadFile(server.Url("/ok"), target));
  EXPECT_EQ(ReadFileBytes(target), "hello world");
  EXPECT_TRUE(DownloadFile(server.Url("/moved"), dir.File("moved.txt")));
  EXPECT_EQ(ReadFileBytes(dir.File("moved.txt")), "hello world");

  WriteFileBytes(target, "old content");
  EXPECT_FALSE(DownloadFile(server.Url("/missing"), target));  // an HTTP error is a failure
  EXPECT_EQ(ReadFileBytes(target), "old content");             // and leaves the file alone
  // TLS is required for https, and a plain server cannot give it.
  EXPECT_FALSE(DownloadFile("https://127.0.0.1:" + std::to_string(server.Port()) + "/ok", target));
  EXPECT_FALSE(DownloadFile("file:///etc/hostname", target));  // only http and https
  EXPECT_FALSE(DownloadFile(server.Url("/ok"), dir.File("no/such/folder/x.txt")));
  EXPECT_FALSE(DownloadFile("not a url", target));
  EXPECT_EQ(ReadFileBytes(target), "old content");
  // Nothing left behind by the failures.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);

  // A port where nobody listens.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The socket is bound to get a free port and is then closed without listening, so connecting to
  // that port is refused.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  EXPECT_FALSE(DownloadFile("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ok",
                            target));
}
