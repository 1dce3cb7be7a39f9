// The trash and the default applications, against a private desktop: HOME and the XDG
// folders point into a temporary folder before GLib first reads them (it keeps them for
// the life of the process), so this is a test program of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/system.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;
namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A private home with an opener application registered for text files and web addresses;
// the opener writes each address it gets into a file.
struct TPrivateDesktop {
  std::string home;
  std::string opened;
  TPrivateDesktop() {
    char pattern[] = "/tmp/qlndesktop-XXXXXX";
    home = std::string(mkdtemp(pattern)) + "/";
    opened = home + "opened.txt";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "cache").c_str(), 1);
    Write(home + "opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    chmod((home + "opener.sh").c_str(), 0755);
    Write(home + "share/applications/qlntest-opener.desktop",
          "[Desktop Entry]\nType=Application\nName=Quillon test opener\nExec=" + home +
              "opener.sh %u\nMimeType=text/plain;x-scheme-handler/http;x-scheme-handler/https;\n"
              "NoDisplay=true\n");
    Write(home + "config/mimeapps.list",
          "[Default Applications]\ntext/plain=qlntest-opener.desktop\n"
          "x-scheme-handler/http=qlntest-opener.desktop\n"
          "x-scheme-handler/https=qlntest-opener.desktop\n");
  }
  ~TPrivateDesktop() {
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  // Waits (bounded) for the opener to have written `lines` lines.
  std::vector<std::string> Opened(size_t lines) const {
    std::vector<std::string> got;
    for (int i = 0; i < 100; ++i) {
      got.clear();
      std::ifstream f(opened);
      for (std::string l; std::getline(f, l);) got.push_back(l);
      if (got.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
  }
};

TPrivateDesktop g_desktop;

}  // namespace

TEST(Desktop, MoveToRecycleBinUsesTheRestorableTrash) {
  const std::string folder = g_desktop.home + "music/";
  Write(folder + "song one.mp3", "audio");
  ASSERT_TRUE(MoveToRecycleBin(folder + "song one.mp3"));
  EXPECT_FALSE(fs::exists(folder + "song one.mp3"));
  const std::string trash = g_desktop.home + "share/Trash/";
  EXPECT_EQ(ReadFileBytes(trash + "files/song one.mp3"), "audio");
  // The info file is what lets the file manager put it back where it was.
  const std::string info = ReadFileBytes(trash + "info/song one.mp3.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
  EXPECT_NE(info.find("Path=" + folder + "song%20one.mp3"), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);

  EXPECT_FALSE(MoveToRecycleBin(folder + "missing.mp3"));
  // A relative path is made absolute first.
  Write(folder + "two.mp3", "x");
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  EXPECT_TRUE(MoveToRecycleBin("two.mp3"));
  fs::current_path(old);
  EXPECT_TRUE(fs::exists(trash + "files/two.mp3"));
}

TEST(Desktop, RunProgramAndOpenInBrowserUseTheDefaultApplication) {
  const std::string doc = g_desktop.home + "notes.txt";
  Write(doc, "text");
  ASSERT_TRUE(RunProgram(doc));
  std::vector<std::string> opened = g_desktop.Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("notes.txt"), std::string::npos) << opened[0];

  // Odd characters travel as one argument; nothing goes through a shell.
  ASSERT_TRUE(OpenInBrowser("http://127.0.0.1:9/a;b$(touch x)?q='1'"));
  opened = g_desktop.Opened(2);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], "http://127.0.0.1:9/a;b$(touch x)?q='1'");

  for (const char* refused : {"javascript:alert(1)", "smb://host/share", ""})
    EXPECT_FALSE(OpenInBrowser(refused)) << refused;
  EXPECT_FALSE(RunProgram(g_desktop.home + "missing.qlnzz"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(g_desktop.Opened(2).size(), 2u);
}
