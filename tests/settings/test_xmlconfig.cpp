/*
 * Tests TXMLConfig, which stores dotted keys as nested XML elements ending in an attribute, and
 * BuildSettingsPrefix, which turns a login into the per-user key prefix. Each fixture test points
 * the application path at a temporary folder, clears the log and installs a host that records
 * message-box texts instead of showing them. Writes set Modified and are saved by Flush or the
 * destructor, while reads may add elements in memory without saving. Other tests cover rejected
 * keys, value texts, typed reads, key listing, encodings, broken files, backups, failed saves, and
 * saves interrupted by a forked child that exits at each save step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>

#include "common/log.h"
#include "common/paths.h"
#include "common/uihost.h"
#include "settings/settingsprefix.h"
#include "settings/xmlconfig.h"
#include "testutil.h"

using namespace qln;
using namespace qln::test;

namespace {

// Records each message-box text and answers mrOK, so code that asks the user carries on without a
// window.
struct TBoxHost : TUIHost {
  std::vector<std::string> boxes;
  int MessageBox(const std::string& text, const std::string&, TMsgKind, TMsgButtons) override {
    boxes.push_back(text);
    return mrOK;
  }
};

class XMLConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppPath(dir.Path());
    ClearLog();
    // Message boxes from the config go to host; TearDown removes it before the fixture, and host
    // with it, is destroyed.
    SetUIHost(&host);
  }
  void TearDown() override {
    SetUIHost(nullptr);
    SetAppPath({});
  }
  bool LogHas(const std::string& part) const {
    for (const TLogEntry& e : LogEntries())
      if (e.message.find(part) != std::string::npos) return true;
    return false;
  }
  TTempDir dir;
  TBoxHost host;
};

// True when stat succeeds, that is, when the path exists.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// How keys map onto elements and a final attribute: the written key, another
// spelling of the same key, and the stored XML it must produce.
TEST_F(XMLConfig, KeysMapOntoElementsAndAttribute) {
  struct TCase {
    const char* write;
    const char* alias;
    const char* xml;
  } cases[] = {
      {"form3.columns.i10003.checked", "form3.columns.i10003.checked.",
       "<form3>\n    <columns>\n      <i10003 checked=\"v\" />"},
      {"Data.0.x", "Data.i_0.x", "<Data>\n    <i_0 x=\"v\" />"},
      {"ArrayData.languagearray.0", "ArrayData.languagearray.i_0",
       "<ArrayData>\n    <languagearray i_0=\"v\" />"},
      {"a.b.", "a.b", "<a b=\"v\" />"},
      {"single", "single.", "<Configuration single=\"v\" />"},
      {"7", "i_7", "<Configuration i_7=\"v\" />"},
      {"x.9y.z", "x.i_9y.z", "<x>\n    <i_9y z=\"v\" />"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.write);
    // Each case gets its own file, so keys from earlier cases do not appear in the saved XML.
    TXMLConfig config(dir.File("keys" + std::to_string(n++) + ".xml"));
    // Every key part but the last becomes a nested element and the last becomes an attribute; a
    // part starting with a digit gains i_, one trailing dot is ignored, and a one-part key lands
    // on the Configuration root.
    config.WriteValue(c.write, "v");
    EXPECT_EQ(config.ReadValue(c.alias, "default"), "v");
    // Nested elements are indented two spaces per level below Configuration.
    EXPECT_NE(config.SaveToString().find(c.xml), std::string::npos) << config.SaveToString();
  }
}

// Keys that address nothing give the default, and writing them stores nothing.
TEST_F(XMLConfig, MalformedKeysGiveTheDefault) {
  // Empty parts, leading dots, spaces, and characters that cannot start an XML name; two trailing
  // dots are rejected too, unlike one.
  const char* keys[] = {"", ".", "a..b", "a.b..", ".a", "a b.c", "a.<b", "a.-b", "a.b c"};
  TXMLConfig config(dir.File("bad.xml"));
  // A valid key is written first to show that the rejected writes leave it, and the document,
  // intact.
  config.WriteValue("a.b", "present");
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(config.ReadValue(key, "default"), "default");
    ClearLog();
    // A rejected write is logged, not thrown.
    config.WriteValue(key, "x");
    EXPECT_TRUE(LogHas("cannot be stored"));
  }
  ASSERT_TRUE(config.Flush());
  // Reloading the flushed file shows that no rejected key produced broken XML.
  TXMLConfig again(dir.File("bad.xml"));  // still well-formed
  EXPECT_EQ(again.ReadValue("a.b", ""), "present");
}

TEST_F(XMLConfig, ValueTypesAndTheirTexts) {
  {
    // Scoped so the destructor saves before a second object reads the file back.
    TXMLConfig config(dir.File("types.xml"));
    // Booleans are stored as -1 and 0; integers of every width keep their full range as decimal
    // text.
    config.WriteValue("v.true", true);
    config.WriteValue("v.false", false);
    config.WriteValue("v.i8", static_cast<int8_t>(-5));
    config.WriteValue("v.u16", static_cast<uint16_t>(65535));
    config.WriteValue("v.i32", std::numeric_limits<int32_t>::min());
    config.WriteValue("v.u32", std::numeric_limits<uint32_t>::max());
    config.WriteValue("v.i64", std::numeric_limits<int64_t>::min());
    config.WriteValue("v.u64", std::numeric_limits<uint64_t>::max());
    config.WriteValue("v.f1", 2.5f);  // reals round half to even
    config.WriteValue("v.f2", 3.5f);
    config.WriteValue("v.f3", -1.5f);
    // Markup characters, quotes, newline, tab and non-ASCII bytes must survive escaping and come
    // back unchanged.
    config.WriteValue("v.s", "a <b> & \"c\" 'd'\nnext\tline ä");
    config.WriteValue("v.empty", "");
  }
  TXMLConfig config(dir.File("types.xml"));
  struct {
    const char* key;
    const char* text;
  } expected[] = {{"v.true", "-1"},
                  {"v.false", "0"},
                  {"v.i8", "-5"},
                  {"v.u16", "65535"},
                  {"v.i32", "-2147483648"},
                  {"v.u32", "4294967295"},
                  {"v.i64", "-9223372036854775808"},
                  {"v.u64", "18446744073709551615"},
                  {"v.f1", "2"},
                  {"v.f2", "4"},
                  {"v.f3", "-2"},
                  {"v.s", "a <b> & \"c\" 'd'\nnext\tline ä"},
                  {"v.empty", ""}};
  for (const auto& e : expected) EXPECT_EQ(config.ReadValue(e.key, "default"), e.text) << e.key;
  EXPECT_TRUE(config.ReadBool("v.true", false));
  EXPECT_FALSE(config.ReadBool("v.false", true));
  EXPECT_EQ(config.ReadInteger("v.i8", 0), -5);
}

TEST_F(XMLConfig, UnsupportedTypeShowsABoxAndStoresNothing) {
  TXMLConfig config(dir.File("d.xml"));
  // A double and an unsupported type code each raise a box naming the type number and store
  // nothing, yet still set Modified.
  config.WriteValue("v.d", 1.25);
  config.WriteUnsupported("v.date", 7);
  EXPECT_TRUE(config.Modified);
  EXPECT_EQ(config.ReadValue("v.d", "none"), "none");
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0], "Type 5 not supported!");
  EXPECT_EQ(host.boxes[1], "Type 7 not supported!");
}

TEST_F(XMLConfig, TypedReadsConvertOrRaise) {
  TXMLConfig config(dir.File("r.xml"));
  struct {
    const char* text;
    bool boolean;
    int64_t integer;
  } ok[] = {{"0", false, 0},     {"-1", true, -1}, {"1", true, 1},   {" 12 ", true, 12},
            {"2.5", true, 2},    {"-0", false, 0}, {"TRUE", true, -999}, {"false", false, -999}};
  // Non-zero numbers read as true, text is trimmed, and "2.5" reads as integer 2; TRUE and false
  // are accepted by ReadBool but make ReadInteger throw, which -999 marks in the table.
  for (const auto& c : ok) {
    SCOPED_TRACE(c.text);
    config.WriteValue("r.v", c.text);
    EXPECT_EQ(config.ReadBool("r.v", !c.boolean), c.boolean);
    if (c.integer != -999)
      EXPECT_EQ(config.ReadInteger("r.v", 77), c.integer);
    else
      EXPECT_THROW(config.ReadInteger("r.v", 77), EVariantTypeCastError);
  }
  // Empty or blank text, letters, trailing letters and hex prefixes make both typed reads throw
  // instead of giving the default.
  for (const char* bad : {"", "abc", "12abc", "0x10", " "}) {
    SCOPED_TRACE(bad);
    config.WriteValue("r.v", bad);
    EXPECT_THROW(config.ReadInteger("r.v", 0), EVariantTypeCastError);
    EXPECT_THROW(config.ReadBool("r.v", false), EVariantTypeCastError);
  }
  // Missing keys give the defaults.
  EXPECT_EQ(config.ReadInteger("r.none", 8), 8);
  EXPECT_TRUE(config.ReadBool("r.none", true));
  EXPECT_EQ(config.ReadString("r.none", "Tahoma"), "Tahoma");
}

TEST_F(XMLConfig, ListKeysInDocumentOrder) {
  // Keys are listed depth first: an element's attributes come before its children, and children
  // come in document order.
  WriteFileBytes(dir.File("l.xml"),
                 "<Configuration top=\"1\">"
                 "<Data a=\"1\"><b c=\"2\"/><i_0 z=\"3\" y=\"4\"><d e=\"5\"/></i_0><f g=\"6\"/></Data>"
                 "<Form1 h=\"7\"/>"
                 "</Configuration>");
  TXMLConfig config(dir.File("l.xml"));
  // ListKeys appends, so the entry already in the list stays first.
  std::vector<std::string> keys{"kept"};
  config.ListKeys("Data", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"kept", "Data.a", "Data.b.c", "Data.i_0.z",
                                            "Data.i_0.y", "Data.i_0.d.e", "Data.f.g"}));
  keys.clear();
  config.ListKeys("Data.0.", keys);  // one trailing "." is dropped, digits keep their spelling
  EXPECT_EQ(keys, (std::vector<std::string>{"Data.0.z", "Data.0.y", "Data.0.d.e"}));
  keys.clear();
  config.ListKeys("Data.0", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"Data.0.z", "Data.0.y", "Data.0.d.e"}));
  keys.clear();
  // Unknown prefixes add nothing and raise nothing.
  config.ListKeys("Missing", keys);
  config.ListKeys("Data.missing", keys);
  EXPECT_TRUE(keys.empty());
  // An empty prefix lists the whole document, with root attributes listed without any prefix.
  config.ListKeys("", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"top", "Data.a", "Data.b.c", "Data.i_0.z",
                                            "Data.i_0.y", "Data.i_0.d.e", "Data.f.g",
                                            "Form1.h"}));
  // Every listed key reads back its value.
  for (const std::string& k : keys) EXPECT_NE(config.ReadValue(k, "none"), "none") << k;
}

TEST_F(XMLConfig, ReadsLeaveTheFileByteForByteUnchanged) {
  // Odd layout, CR LF line ends, a comment, an 8-bit declaration: nothing of it may change.
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!-- mine -->\r\n"
      "<Configuration>\r\n\t<qln><john  font=\"T\xe4homa\"/></qln>\r\n</Configuration>";
  WriteFileBytes(dir.File("data.xml"), original);
  struct stat before {};
  ::stat(dir.File("data.xml").c_str(), &before);
  {
    // The declared Latin-1 byte comes back as UTF-8, and reads of absent paths add elements only
    // in memory.
    TXMLConfig config(dir.File("data.xml"));
    EXPECT_EQ(config.ReadValue("qln.john.font", ""), "T\xc3\xa4homa");  // read as UTF-8
    EXPECT_EQ(config.ReadValue("qln.john.form3.flatedit1.text", "d"), "d");  // adds elements
    EXPECT_EQ(config.ReadValue("qln.other.x.y.z", "d"), "d");
    std::vector<std::string> keys;
    config.ListKeys("qln", keys);
    // Reads leave Modified false, so Flush has nothing to write and still reports success.
    EXPECT_FALSE(config.Modified);
    EXPECT_TRUE(config.Flush());
  }
  EXPECT_EQ(ReadFileBytes(dir.File("data.xml")), original);
  struct stat after {};
  ::stat(dir.File("data.xml").c_str(), &after);
  // The same inode shows that the file was not replaced, for example by a rename.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // No store without a write ever creates a file.
  { TXMLConfig config(dir.File("none.xml")); config.ReadValue("a.b.c", ""); }
  EXPECT_FALSE(Exists(dir.File("none.xml")));
}

TEST_F(XMLConfig, ElementsAddedByReadsAreSavedWithTheNextWrite) {
  {
    TXMLConfig config(dir.File("data.xml"));
    // The read adds read/only in memory; the write sets Modified, so the save includes those
    // elements too.
    config.ReadValue("read.only.key", "");
    config.WriteValue("written", "1");
  }
  std::string saved = ReadFileBytes(dir.File("data.xml"));
  EXPECT_NE(saved.find("<read>\n    <only />\n  </read>"), std::string::npos) << saved;
  // A saved file starts with a UTF-8 declaration followed by an LF.
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  EXPECT_NE(saved.find("<!--"), 0u);
}

TEST_F(XMLConfig, FirstSaveCreatesConfigurationWithTheUserElement) {
  std::string prefix = BuildSettingsPrefix("John Doe");
  EXPECT_EQ(prefix, "qln.johndoe");
  {
    // SettingsFileName() is data.xml in the application path, as the reread below relies on.
    TXMLConfig config(SettingsFileName());
    EXPECT_EQ(config.ReadValue(prefix + ".form3.FlatCheckBox22.checked", "-1"), "-1");
    config.WriteValue(prefix + ".form3.FlatCheckBox22.checked", false);
  }
  std::string saved = ReadFileBytes(dir.File("data.xml"));
  EXPECT_NE(saved.find("<Configuration>\n  <qln>\n    <johndoe>\n      <form3>\n"
                       "        <FlatCheckBox22 checked=\"0\" />"),
            std::string::npos)
      << saved;
  TXMLConfig config(SettingsFileName());
  EXPECT_FALSE(config.ReadBool(prefix + ".form3.FlatCheckBox22.checked", true));
}

TEST(SettingsPrefix, UserNames) {
  struct {
    const char* login;
    const char* prefix;
  } cases[] = {{"john", "qln.john"},          {"John Doe", "qln.johndoe"},
               {" a b  c ", "qln.abc"},       {"john.doe", "qln.john_doe"},
               {"me@EXAMPLE.org", "qln.me_example_org"}, {"1st", "qln.1st"},
               {"-x", "qln._x"},              {"", "qln._"},
               {"J\xc3\xb6rg", "qln.j\xc3\xb6rg"}};
  // Spaces are dropped and ASCII letters lowered; '.', '@' and a leading '-' become '_'; an empty
  // login gives "_"; a leading digit and non-ASCII bytes are kept.
  for (const auto& c : cases) EXPECT_EQ(BuildSettingsPrefix(c.login), c.prefix) << c.login;
  // The running user's own prefix must follow the same rules.
  std::string own = SettingsPrefix();
  EXPECT_EQ(own.rfind("qln.", 0), 0u);
  EXPECT_EQ(own.find(' '), std::string::npos);
  // The prefix is always a storable key.
  TTempDir dir;
  TXMLConfig config(dir.File("p.xml"));
  config.WriteValue(own + ".skin", "QLN");
  EXPECT_EQ(config.ReadValue(own + ".skin", ""), "QLN");
}

TEST_F(XMLConfig, NotWellFormedFileIsNeverOverwritten) {
  const char* broken[] = {"<Configuration><a></Configuration>", "", "   \n",
                          "<Configuration x=\"1\" x=\"2\"/>", "\x01\x02garbage",
                          "<Configuration/><Second/>"};
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    WriteFileBytes(dir.File("data.xml"), text);
    // Each text (an unclosed element, an empty or blank file, a duplicate attribute, garbage, two
    // roots) makes construction throw.
    EXPECT_THROW(TXMLConfig config(dir.File("data.xml")), EXMLConfigError);
    ClearLog();
    bool ran = false;
    // SettingsPass catches the error, logs its type name, skips the callback, returns false and
    // leaves the file untouched.
    EXPECT_FALSE(SettingsPass(dir.File("data.xml"), [&](TXMLConfig& c) {
      ran = true;
      c.WriteValue("a.b", "1");
    }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(LogHas("EXMLConfigError"));
    EXPECT_EQ(ReadFileBytes(dir.File("data.xml")), text);
  }
}

TEST_F(XMLConfig, FlushOnlyWhenModifiedAndBackup) {
  WriteFileBytes(dir.File("data.xml"), "<Configuration a=\"old\"/>");
  TXMLConfig config(dir.File("data.xml"));
  config.Backup = true;
  // Nothing has been written yet, so this Flush saves nothing and makes no backup.
  EXPECT_TRUE(config.Flush());
  EXPECT_FALSE(Exists(dir.File("data.xml.bak")));
  config.WriteValue("a", "new");
  EXPECT_TRUE(config.Modified);
  EXPECT_TRUE(config.Flush());
  EXPECT_FALSE(config.Modified);
  // With Backup set, the bytes from before the save are kept in data.xml.bak.
  EXPECT_EQ(ReadFileBytes(dir.File("data.xml.bak")), "<Configuration a=\"old\"/>");
  EXPECT_NE(ReadFileBytes(dir.File("data.xml")).find("a=\"new\""), std::string::npos);
}

TEST_F(XMLConfig, FailedSaveIsLoggedAndKeepsModified) {
  std::string path = dir.File("missing-folder/data.xml");
  {
    TXMLConfig config(path);
    config.WriteValue("a", "1");
    // The folder does not exist, so the save fails; Modified stays true, so the destructor tries
    // again.
    EXPECT_FALSE(config.Flush());
    EXPECT_TRUE(config.Modified);
    EXPECT_TRUE(LogHas("cannot save"));
  }  // the destructor tries again and logs again, without throwing
  EXPECT_FALSE(Exists(path));
}

// A save interrupted at any step (the process dies there, leaving whatever it
// left) must leave either the complete old file or the complete new one.
TEST_F(XMLConfig, InterruptedSaveLeavesOldOrNewFile) {
  std::string path = dir.File("data.xml");
  {
    TXMLConfig config(path);
    config.WriteValue("qln.me.old", "1");
  }
  const std::string oldBytes = ReadFileBytes(path);
  std::string newBytes;
  // A thousand entries push the output past three 4096-byte pages, as checked below.
  auto fill = [](TXMLConfig& c) {
    // Big enough to be written in several pieces.
    for (int i = 0; i < 1000; ++i) c.WriteValue("qln.me.list.i" + std::to_string(i), "value " + std::to_string(i));
  };
  {
    TXMLConfig config(path);
    fill(config);
    newBytes = config.SaveToString();
  }
  ASSERT_GT(newBytes.size(), 3 * 4096u);
  // The destructor above saved the new content, so the old file is put back before the steps are
  // counted.
  WriteFileBytes(path, oldBytes);

  int steps = 0;
  // The probe receives each save step's index; steps ends as the highest index plus one.
  TXMLConfig::SetSaveProbe([&](int step) { steps = std::max(steps, step + 1); });
  { TXMLConfig config(path); fill(config); }
  TXMLConfig::SetSaveProbe(nullptr);
  ASSERT_GE(steps, 5);
  ASSERT_EQ(ReadFileBytes(path), newBytes);

  for (int crashAt = 0; crashAt < steps; ++crashAt) {
    SCOPED_TRACE(crashAt);
    WriteFileBytes(path, oldBytes);
    // Each crash runs in a forked child, so _exit can stop the save partway without ending the
    // test process.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // _exit leaves at once, skipping destructors, like a process that dies at that step.
      TXMLConfig::SetSaveProbe([crashAt](int step) {
        if (step == crashAt) ::_exit(42);
      });
      { TXMLConfig config(path); fill(config); }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 42 shows the child stopped at the probe rather than after a full save.
    EXPECT_EQ(WEXITSTATUS(status), 42);
    std::string now = ReadFileBytes(path);
    EXPECT_TRUE(now == oldBytes || now == newBytes) << now.size();
    if (crashAt < steps - 1) {
      EXPECT_EQ(now, oldBytes);  // the rename is the last step
    }
    // And whatever is there loads.
    EXPECT_NO_THROW(TXMLConfig check(path));
    // Clean the temporary files a crash leaves for the next round.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename().string().rfind(".data.xml", 0) == 0) std::filesystem::remove(e.path());
  }
}

TEST_F(XMLConfig, OtherEncodingsAreReadAsUtf8) {
  struct {
    std::string bytes;
    const char* value;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><Configuration a=\"\x80\"/>",
       "\xe2\x82\xac"},
      {"<Configuration a=\"caf\xe9\"/>", "caf\xc3\xa9"},  // undeclared, not UTF-8
      {"\xef\xbb\xbf<Configuration a=\"\xc3\xa9\"/>", "\xc3\xa9"},
      {std::string("\xff\xfe<\0C\0/\0>\0", 10), ""},
  };
  // A declared windows-1252 byte and an undeclared non-UTF-8 byte both become UTF-8, a UTF-8
  // byte-order mark is skipped, and a UTF-16 file with a BOM loads; its root has no attribute a,
  // so the default comes back.
  for (const auto& c : cases) {
    WriteFileBytes(dir.File("e.xml"), c.bytes);
    TXMLConfig config(dir.File("e.xml"));
    EXPECT_EQ(config.ReadValue("a", ""), c.value);
  }
}
