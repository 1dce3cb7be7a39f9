/*
 * Exercises the properties window TForm5, along with the number, date and checksum helpers it
 * shows its values with. Each test builds a form and calls Fill with rows read from fixture files
 * or temporary copies. It then checks the details list held in Properties() and the edit fields.
 * Detail names are compared through LanguageText, so they follow whichever pack is loaded.
 * Checksums come from a worker and reach the form only through the event loop, so tests pump
 * events before checking them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <ctime>

#include "common/checksum.h"
#include "common/helpers.h"
#include "looktestutil.h"
#include "settings/languagepack.h"
#include "workspace/gui/propertiesform.h"

using namespace qln;
using namespace qln::test;

namespace {

// The application object must exist before any widget. The program folder is set so
// LanguagePackFile finds the shipped packs, and English is loaded again for every test because the
// loaded pack is global and GermanTexts swaps it.
class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetAppPath(QUILLON_PROGRAM_DIR);
    LoadLanguagePack(LanguagePackFile("English"));
  }
  void TearDown() override { SetAppPath({}); }
};

// Finds a detail row by its translated name, so the lookup follows the loaded language. It returns
// the sentinel "<missing>" when no row carries that name.
std::string DetailValue(const TFileProperties& p, int text) {
  for (const TDetailRow& r : p.details)
    if (r.name == LanguageText(text)) return r.value;
  return "<missing>";
}

// The third argument of FormatFixed is the minimum number of integer digits: 0.5 with 0 gives
// ".500", while 5.3 with 2 gives "05.30". FormatThousands pads to at least three digits, so 5
// gives "005" and -1 gives "-001".
TEST_F(Properties, NumberPatterns) {
  EXPECT_EQ(FormatFixed(0.5, 3, 0), ".500");
  EXPECT_EQ(FormatFixed(123.4567, 3, 0), "123.457");
  EXPECT_EQ(FormatFixed(0, 3, 0), ".000");
  EXPECT_EQ(FormatFixed(5.3, 2, 2), "05.30");
  EXPECT_EQ(FormatFixed(0.004, 2, 1), "0.00");
  EXPECT_EQ(FormatThousands(5), "005");
  EXPECT_EQ(FormatThousands(0), "000");
  EXPECT_EQ(FormatThousands(1234), "1,234");
  EXPECT_EQ(FormatThousands(1234567), "1,234,567");
  EXPECT_EQ(FormatThousands(-1), "-001");
  // The expected strings come from strftime in local time, so the check holds in any time zone. In
  // the pattern, "mm" after "yyyy" is the month, "nn" is minutes, quoted text is literal and a
  // single "h" has no leading zero.
  const int64_t t = 1700000000;
  std::time_t tt = t;
  std::tm tm{};
  localtime_r(&tt, &tm);
  char want[64];
  std::strftime(want, sizeof want, "%Y-%m-%d %H:%M:%S", &tm);
  EXPECT_EQ(FormatDateTimePattern("yyyy-mm-dd hh:nn:ss", t), want);
  std::strftime(want, sizeof want, "%d.%m.%y at %-H", &tm);
  EXPECT_EQ(FormatDateTimePattern("dd.mm.yy 'at' h", t), want);
}

// The first details row and a characteristic one of every type.
TEST_F(Properties, OneRowOfEachType) {
  // firstText and otherText are language text indices for detail names. An empty otherValue is
  // found in any string, so such a case checks nothing about that value.
  struct TCase {
    const char* file;
    int firstText;
    const char* firstValue;
    int otherText;
    const char* otherValue;  // substring
  };
  const TCase cases[] = {
      {"tags/cbr128.mp3", 66, "yes", 34, "CBR 128 kbit/s"},
      {"tags/vbr.mp3", 66, "yes", 34, "VBR "},
      {"tags/mp2_192.mp2", 66, "yes", 67, "Layer II"},
      {"tags2/wma_tags.wma", 84, "yes", 69, " hz"},
      {"tags2/wma_mono.asf", 84, "yes", 70, "Mono"},
      {"tags2/aac_cbr.aac", 84, "yes (ADTS)", 87, "LC"},
      {"tags2/aac_adif_cbr.aac", 84, "yes (ADIF)", 85, ""},
      {"tags2/ape_new3990.ape", 84, "yes (version 3990)", 89, " bit"},
      {"tags2/flac_tags.flac", 84, "yes", 92, ""},
      {"tags2/flac_id3.flac", 84, "yes", 81, "yes"},
      {"tags2/ogg_stereo.ogg", 84, "yes", 34, ", nominal "},
      {"tags2/ogg_id3.ogg", 84, "yes (after an ID3v2 tag)", 97, ""},
      {"tags2/vqf_stereo.vqf", 84, "yes", 71, " sec."},
      // The Monkey's Audio reader does not take Musepack streams.
      {"tags2/mpc_apetag.mpc", 84, "no", 84, "no"},
  };
  // One form is reused for every case, so each Fill must replace everything the previous file left
  // behind.
  TForm5 form;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const TRowFields row = FixtureRow(c.file);
    ASSERT_TRUE(form.Fill({row}));
    const TFileProperties& p = form.Properties();
    ASSERT_FALSE(p.details.empty());
    EXPECT_EQ(p.details[0].name, LanguageText(c.firstText));
    EXPECT_EQ(p.details[0].value, c.firstValue);
    EXPECT_NE(DetailValue(p, c.otherText).find(c.otherValue), std::string::npos)
        << DetailValue(p, c.otherText);
    // With a single row the details tab is shown, but the first tab stays current.
    EXPECT_TRUE(form.PageControl1()->isTabVisible(1));
    EXPECT_EQ(form.PageControl1()->currentIndex(), 0);
    EXPECT_EQ(form.ListView1()->topLevelItemCount(), static_cast<int>(p.details.size()));
    EXPECT_EQ(form.windowTitle().toStdString(), "Properties of " + row[fiFilename]);
    EXPECT_EQ(form.EditField(1)->text().toStdString(), row[fiFilename]);
    // fiPath ends in a separator that the folder field drops, so "/data/tags/" appears as
    // "/data/tags".
    const std::string folder = row[fiPath].substr(0, row[fiPath].size() - 1);
    EXPECT_EQ(form.EditField(3)->text().toStdString(), folder);
    // The size field ends with the exact byte count in thousands groups inside parentheses, after
    // a shorter size text.
    const std::string size = form.EditField(4)->text().toStdString();
    EXPECT_NE(size.find(" (" + FormatThousands(FileSizeOf(DataPath(c.file))) + " Bytes)"),
              std::string::npos) << size;
    EXPECT_NE(form.EditField(2)->text().toStdString().find(row[fiFiletype]), std::string::npos);
  }
}

TEST_F(Properties, MpegChecksumsArriveWithoutBlockingTheWindow) {
  TForm5 form;
  const std::string path = DataPath("tags/cbr128.mp3");
  ASSERT_TRUE(form.Fill({FixtureRow("tags/cbr128.mp3")}));
  const TFileProperties& p = form.Properties();
  ASSERT_GE(p.crcRow, 0);
  // Filled from the worker only through the event loop: never inside Fill.
  EXPECT_TRUE(form.ChecksumsPending());
  EXPECT_EQ(p.details[static_cast<size_t>(p.crcRow)].value, "");
  ASSERT_TRUE(WaitFor([&] { return !form.ChecksumsPending(); }));
  // The CRC is shown as eight upper-case hex digits, so 255 would read "000000FF".
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", CalcCRC32(path));
  EXPECT_EQ(p.details[static_cast<size_t>(p.crcRow)].value, crc);
  EXPECT_EQ(p.details[static_cast<size_t>(p.md5Row)].value, DigestToHex(MD5OfFile(path)));
  EXPECT_EQ(form.ListView1()->topLevelItem(p.md5Row)->text(1).toStdString(),
            DigestToHex(MD5OfFile(path)));
  EXPECT_EQ(p.details[static_cast<size_t>(p.crcRow)].name, "CRC32");
  // The row above CRC32 has an empty name and acts as the group separator.
  EXPECT_EQ(p.details[static_cast<size_t>(p.crcRow) - 1].name, "");  // group separator

  // Refilled (or closed) before a slow checksum ends: the old result is dropped.
  ASSERT_TRUE(form.Fill({FixtureRow("tags/vbr.mp3")}));
  ASSERT_TRUE(form.Fill({FixtureRow("tags2/flac_tags.flac")}));
  EXPECT_FALSE(form.ChecksumsPending());
  QApplication::processEvents();
  EXPECT_EQ(form.Properties().crcRow, -1);
  {
    // The form is destroyed while its checksum job may still run. The next processEvents delivers
    // whatever arrives late.
    TForm5 gone;
    gone.Fill({FixtureRow("tags/vbr.mp3")});
  }
  QApplication::processEvents();
}

TEST_F(Properties, ChecksumsStopWhenCancelled) {
  TTempDir dir;
  WriteFileBytes(dir.File("a.bin"), std::string(1 << 20, 'x'));
  // Because the cancel flag is already set, the call returns false. Passing nullptr runs the full
  // 1 MiB to the end.
  std::atomic<bool> cancel{true};
  TChecksums sums;
  EXPECT_FALSE(FileChecksums(dir.File("a.bin"), sums, &cancel));
  EXPECT_TRUE(FileChecksums(dir.File("a.bin"), sums, nullptr));
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", CalcCRC32(dir.File("a.bin")));
  EXPECT_EQ(sums.crc32, crc);
  EXPECT_FALSE(FileChecksums(dir.File("missing.bin"), sums, nullptr));
  // A failed call resets crc32 to all zeros instead of keeping the previous file's value.
  EXPECT_EQ(sums.crc32, "00000000");
}

TEST_F(Properties, SmallBrokenAndDetaillessFiles) {
  TTempDir dir;
  // A five-byte file shows "(005 Bytes)" through the three-digit padding. It is not a valid MPEG
  // stream, yet its checksum rows are still added.
  WriteFileBytes(dir.File("five.mp3"), "12345");
  CopyFileTo(DataPath("tags/cbr128.mp3"), dir.File("layer.mp1"));
  TForm5 form;
  ASSERT_TRUE(form.Fill({RowOfFile(dir.File("five.mp3"))}));
  EXPECT_NE(form.EditField(4)->text().toStdString().find("(005 Bytes)"), std::string::npos);
  EXPECT_EQ(form.Properties().details[0].value, "no");  // not a valid MPEG stream
  EXPECT_GE(form.Properties().crcRow, 0);                // checksums all the same

  // An MPEG file renamed to .mp1 yields no details, yet the details tab stays visible with an
  // empty list.
  ASSERT_TRUE(form.Fill({RowOfFile(dir.File("layer.mp1"))}));
  EXPECT_TRUE(form.Properties().details.empty());
  EXPECT_TRUE(form.PageControl1()->isTabVisible(1));
  EXPECT_EQ(form.ListView1()->topLevelItemCount(), 0);

  TRowFields cda = FixtureRow("tags2/cda_track03.cda");
  ASSERT_TRUE(form.Fill({cda}));
  EXPECT_TRUE(form.Properties().details.empty());
  // A CD track's size is estimated from its length field. For example, a length of 1000 gives 1000
  // * 1411.2 / 8 = 176400 bytes, with any fraction truncated by the cast.
  const int64_t bytes = static_cast<int64_t>(TextToInt(cda[fiLength]) * 1411.2 / 8);
  EXPECT_NE(form.EditField(4)->text().toStdString().find(FormatThousands(bytes) + " Bytes"),
            std::string::npos);

  // Not a media type, or no row: nothing to show.
  TRowFields other = cda;
  // A non-media type, or an empty row list, makes Fill return false.
  other[fiFiletype] = "TXT";
  EXPECT_FALSE(form.Fill({other}));
  EXPECT_FALSE(form.Fill({}));
}

// With several rows, the name field counts the items and field 5 reads "(several)". A shared type
// shows its description, and a shared folder shows the path with its trailing separator, unlike
// the single-row case.
TEST_F(Properties, SeveralRows) {
  TForm5 form;
  const TRowFields a = FixtureRow("tags/cbr128.mp3"), b = FixtureRow("tags/vbr.mp3");
  ASSERT_TRUE(form.Fill({a, b}));
  EXPECT_EQ(form.EditField(1)->text().toStdString(), "2 items");
  EXPECT_EQ(form.EditField(5)->text().toStdString(), "(several)");
  EXPECT_EQ(form.EditField(2)->text().toStdString(), FileTypeDescription("MP3"));
  EXPECT_EQ(form.EditField(3)->text().toStdString(), a[fiPath]);
  const int64_t sum = FileSizeOf(DataPath("tags/cbr128.mp3")) + FileSizeOf(DataPath("tags/vbr.mp3"));
  // The size is the sum of both files, given as BestSize plus the exact grouped byte count.
  EXPECT_EQ(form.EditField(4)->text().toStdString(),
            BestSize(sum) + " (" + FormatThousands(sum) + " Bytes)");
  // Several rows hide the details tab and the read-only box and start no checksums.
  EXPECT_FALSE(form.PageControl1()->isTabVisible(1));
  EXPECT_TRUE(form.CheckBox1()->isHidden());
  EXPECT_EQ(form.windowTitle().toStdString(), "Properties of ...");
  EXPECT_FALSE(form.ChecksumsPending());

  // A WMA row first, then an MP3 row from another folder: several types and folders.
  ASSERT_TRUE(form.Fill({FixtureRow("tags2/wma_tags.wma"), a}));
  EXPECT_EQ(form.EditField(2)->text().toStdString(), "(several)");
  EXPECT_EQ(form.EditField(3)->text().toStdString(), "(several)");
  EXPECT_EQ(form.Properties().iconType, "WMA");

  // Every type together (each reader's rows in one sum), CD tracks counted by length.
  std::vector<TRowFields> all;
  for (const char* f : {"tags2/aac_cbr.aac", "tags2/ape_new3990.ape", "tags2/flac_tags.flac",
                        "tags2/ogg_stereo.ogg", "tags2/vqf_stereo.vqf", "tags2/wma_mono.asf",
                        "tags2/cda_track03.cda", "tags/mp2_192.mp2"})
    all.push_back(FixtureRow(f));
  ASSERT_TRUE(form.Fill(all));
  EXPECT_EQ(form.EditField(1)->text().toStdString(), "8 items");
  EXPECT_EQ(form.Properties().iconType, "AAC");
}

// Each click on the read-only box changes the file's owner-write bit immediately, with no OK step.
TEST_F(Properties, ReadOnlyTickedChangesTheFileAtOnce) {
  TTempDir dir;
  CopyFileTo(DataPath("tags/cbr128.mp3"), dir.File("song.mp3"));
  TForm5 form;
  ASSERT_TRUE(form.Fill({RowOfFile(dir.File("song.mp3"))}));
  EXPECT_FALSE(form.CheckBox1()->isChecked());
  form.CheckBox1()->click();
  struct stat st{};
  ASSERT_EQ(::stat(dir.File("song.mp3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  form.CheckBox1()->click();
  ASSERT_EQ(::stat(dir.File("song.mp3").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_FALSE(form.CheckBox2()->isEnabled());
}

// Copy is offered only while exactly one row is selected. Selecting a second row hides it again.
TEST_F(Properties, CopyToClipboardOnlyForOneRowWithAValue) {
  TForm5 form;
  ASSERT_TRUE(form.Fill({FixtureRow("tags2/flac_tags.flac")}));
  QTreeWidget* list = form.ListView1();
  list->clearSelection();
  EXPECT_FALSE(form.CopyVisible());
  list->topLevelItem(0)->setSelected(true);
  EXPECT_TRUE(form.CopyVisible());
  list->topLevelItem(1)->setSelected(true);
  EXPECT_FALSE(form.CopyVisible());
}

TEST_F(Properties, GermanTexts) {
  LoadLanguagePack(LanguagePackFile("German"));
  TForm5 form;
  ASSERT_TRUE(form.Fill({FixtureRow("tags2/flac_tags.flac")}));
  EXPECT_EQ(form.Properties().details[0].name, "Gültiger Datenstrom");
  EXPECT_EQ(form.Properties().details[0].value, "ja");
  // rfind with position 0 checks that the title starts with the German prefix.
  EXPECT_EQ(form.windowTitle().toStdString().rfind("Eigenschaften von ", 0), 0u);
  ASSERT_TRUE(form.Fill({FixtureRow("tags/cbr128.mp3"), FixtureRow("tags/vbr.mp3")}));
  EXPECT_EQ(form.EditField(1)->text().toStdString(), "2 Einträge");
  LoadLanguagePack(LanguagePackFile("English"));
}

}  // namespace
