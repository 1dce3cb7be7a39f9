/*
 * Reads language packs, XML stores below langpath(), into plain TLanguagePack data in which every
 * text and component property a pack lacks comes from the English pack, and lists the packs that
 * are installed. LoadLanguagePack keeps the pack it read and its path in two function-local
 * statics (Current and LastFile). It also copies the texts into the process table through
 * SetLanguageText, so CurrentLanguagePack and LastLanguagePackFile show what the latest load
 * produced. The other functions choose a pack from the locale or the setting and hold the fixed
 * tables the windows use when applying one.
 */
#include "settings/languagepack.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "common/log.h"
#include "common/paths.h"
#include "settings/xmlconfig.h"

namespace fs = std::filesystem;

namespace qln {

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception; a
// folder also gives false.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Keeps the trailing slash so a file name can be appended: "x/German/data.xml" gives "x/German/".
// A path without "/" gives an empty folder, so names appended to it stay relative.
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "x/German/data.xml" gives "data.xml"; a path without "/" is returned whole.
std::string FileNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a pack file as a store; a missing file gives an empty store, a broken
// one is logged and also gives an empty store, so English fills in.
std::unique_ptr<TXMLConfig> OpenPack(const std::string& file) {
  try {
    return std::make_unique<TXMLConfig>(file);
  } catch (const EXMLConfigError& e) {
    AddLog(std::string("EXMLConfigError: ") + e.what(), LogError);
  }
  return std::make_unique<TXMLConfig>(std::string());
}

// The pack's keys of a section, then the English keys the pack lacks.
std::vector<std::string> MergedKeys(TXMLConfig& pack, TXMLConfig& english,
                                    const std::string& section) {
  std::vector<std::string> keys;
  pack.ListKeys(section, keys);
  // Pack keys keep their order, and the set only tells which English keys are new. Example: pack
  // A, B and English B, C give A, B, C.
  std::set<std::string> seen(keys.begin(), keys.end());
  std::vector<std::string> more;
  english.ListKeys(section, more);
  // insert(...).second is true only for a key not seen yet, so repeats within the English list are
  // dropped too; moving out of `more` is fine because it is discarded afterwards.
  for (std::string& k : more)
    if (seen.insert(k).second) keys.push_back(std::move(k));
  return keys;
}

// Drops the section's own first component ("Data." / "Form1.") and the last
// (the property).
void SplitPackKey(const std::string& key, std::string& component, std::string& property) {
  // Example: "Data.Form3.Label1.Caption" gives property "Caption" and component "Form3.Label1",
  // and "Form1.Label1.Caption" gives "Label1". A key without "." becomes the property with an
  // empty component, and "Data.Caption" also gets an empty component.
  size_t last = key.rfind('.');
  property = last == std::string::npos ? key : key.substr(last + 1);
  std::string path = last == std::string::npos ? std::string() : key.substr(0, last);
  size_t first = path.find('.');
  component = first == std::string::npos ? std::string() : path.substr(first + 1);
}

// The process-wide pack, built empty on first use and replaced by each LoadLanguagePack;
// references handed out stay valid but see the new contents.
TLanguagePack& Current() {
  static TLanguagePack pack;
  return pack;
}

// Path of the last pack loaded; empty until a load passes a non-empty path.
std::string& LastFile() {
  static std::string file;
  return file;
}

// Only 'a' to 'z' change; bytes of 0x80 and above pass unchanged, so multi-byte UTF-8 sequences
// are never altered here.
char FoldChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  return c;
}

// Upper case of ASCII letters and of ä ö ü (UTF-8).
std::string FoldName(const std::string& s) {
  // In UTF-8, ä, ö and ü are 0xC3 followed by 0xA4, 0xB6 or 0xBC, and their capitals differ only
  // in the second byte, by 0x20 (0xA4 becomes 0x84). Other 0xC3 pairs fall through, and both bytes
  // pass FoldChar unchanged.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) == 0xC3 && i + 1 < s.size()) {
      unsigned char n = static_cast<unsigned char>(s[i + 1]);
      if (n == 0xA4 || n == 0xB6 || n == 0xBC) {
        out += s[i];
        out += static_cast<char>(n - 0x20);
        ++i;
        continue;
      }
    }
    out += FoldChar(s[i]);
  }
  return out;
}

}  // namespace

std::string LanguagePackFile(const std::string& name) { return langpath() + name + "/data.xml"; }

// A linear scan after lower-casing the code, so "DE" and "de" both give "German"; "nb", "nn" and
// "no" all give "Norwegian".
std::string LanguageNameOfCode(const std::string& code) {
  static const struct {
    const char* code;
    const char* name;
  } names[] = {
      {"af", "Afrikaans"},  {"ar", "Arabic"},      {"be", "Belarusian"}, {"bg", "Bulgarian"},
      {"bs", "Bosnian"},    {"ca", "Catalan"},     {"cs", "Czech"},      {"cy", "Welsh"},
      {"da", "Danish"},     {"de", "German"},      {"el", "Greek"},      {"en", "English"},
      {"eo", "Esperanto"},  {"es", "Spanish"},     {"et", "Estonian"},   {"eu", "Basque"},
      {"fa", "Persian"},    {"fi", "Finnish"},     {"fr", "French"},     {"ga", "Irish"},
      {"gl", "Galician"},   {"he", "Hebrew"},      {"hi", "Hindi"},      {"hr", "Croatian"},
      {"hu", "Hungarian"},  {"hy", "Armenian"},    {"id", "Indonesian"}, {"is", "Icelandic"},
      {"it", "Italian"},    {"ja", "Japanese"},    {"ka", "Georgian"},   {"kk", "Kazakh"},
      {"ko", "Korean"},     {"lt", "Lithuanian"},  {"lv", "Latvian"},    {"mk", "Macedonian"},
      {"ms", "Malay"},      {"mt", "Maltese"},     {"nb", "Norwegian"},  {"nl", "Dutch"},
      {"nn", "Norwegian"},  {"no", "Norwegian"},   {"pl", "Polish"},     {"pt", "Portuguese"},
      {"ro", "Romanian"},   {"ru", "Russian"},     {"sk", "Slovak"},     {"sl", "Slovenian"},
      {"sq", "Albanian"},   {"sr", "Serbian"},     {"sv", "Swedish"},    {"th", "Thai"},
      {"tr", "Turkish"},    {"uk", "Ukrainian"},   {"ur", "Urdu"},       {"vi", "Vietnamese"},
      {"zh", "Chinese"},
  };
  std::string c;
  for (char ch : code) c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const auto& n : names)
    if (c == n.code) return n.name;
  return {};
}

std::string SystemLanguageName() {
  std::string locale;
  // The first non-empty variable wins; with none set the locale stays empty.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  // "de_DE.UTF-8@euro" -> "de"
  size_t end = locale.find_first_of("_.@");
  // Without any separator substr takes the whole string. "C", "POSIX" or an empty locale match no
  // code, so the result falls back to "English".
  std::string name = LanguageNameOfCode(locale.substr(0, end));
  return name.empty() ? "English" : name;
}

std::string ChooseLanguagePack(bool overrideDetection, const std::string& settingLanguage,
                               const std::string& systemLanguage) {
  // The system language name doubles as the pack's folder name: "German" checks langpath() +
  // "German/data.xml". Detection is used only when that file exists.
  if (!overrideDetection && !systemLanguage.empty() &&
      FileExists(LanguagePackFile(systemLanguage)))
    return LanguagePackFile(systemLanguage);
  // The setting's path is returned whether or not its file exists; ReadLanguagePack then fills
  // everything from English.
  return LanguagePackFile(settingLanguage);
}

TLanguagePack ReadLanguagePack(const std::string& packFile) {
  TLanguagePack result;
  result.packFile = packFile;
  const std::string folder = FolderOf(packFile);
  const std::string englishFolder = langpath() + "English/";
  // Help file and start page fall back independently, so a pack may bring one and borrow the
  // other.
  result.helpFile =
      FileExists(folder + "help.html") ? folder + "help.html" : englishFolder + "help.html";
  result.startPage =
      FileExists(folder + "intro.html") ? folder + "intro.html" : englishFolder + "intro.html";

  std::unique_ptr<TXMLConfig> pack = OpenPack(packFile);
  std::unique_ptr<TXMLConfig> english = OpenPack(englishFolder + "data.xml");
  // The English value is the default handed to the pack's ReadValue, which gives the order pack,
  // then English, then empty.
  auto properties = [&](const std::string& section, std::vector<TPackProperty>& out) {
    for (std::string& key : MergedKeys(*pack, *english, section)) {
      TPackProperty p;
      SplitPackKey(key, p.componentPath, p.property);
      p.value = pack->ReadValue(key, english->ReadValue(key, ""));
      // The key is moved only after both reads have used it.
      p.key = std::move(key);
      out.push_back(std::move(p));
    }
  };
  properties("Data", result.windowProperties);
  properties("Form1", result.workspaceProperties);
  // Texts are read by number under "ArrayData.languagearray.i_" + n, for n from 0 to
  // kLanguageTextCount - 1, with the same pack-then-English fallback.
  for (int n = 0; n < kLanguageTextCount; ++n) {
    std::string key = "ArrayData.languagearray.i_" + std::to_string(n);
    result.texts[static_cast<size_t>(n)] = pack->ReadValue(key, english->ReadValue(key, ""));
  }
  // Packs are only read: make sure neither store saves the elements reads added.
  pack->Modified = false;
  english->Modified = false;
  return result;
}

const TLanguagePack& LoadLanguagePack(const std::string& packFile) {
  // An empty argument keeps the remembered path, so LoadLanguagePack() reads the last pack again.
  if (!packFile.empty()) LastFile() = packFile;
  AddLog("Loading language pack from " + FileNameOf(LastFile()), LogInfo);
  // The pack is stored before the texts are set, so code reacting to the new texts already sees
  // the new CurrentLanguagePack.
  Current() = ReadLanguagePack(LastFile());
  for (int n = 0; n < kLanguageTextCount; ++n)
    SetLanguageText(n, Current().texts[static_cast<size_t>(n)]);
  return Current();
}

const TLanguagePack& CurrentLanguagePack() { return Current(); }

const std::string& LastLanguagePackFile() { return LastFile(); }

// Example: "Form3.Label99" with ".../German/data.xml" gives "Form3.Label99: this component of
// data.xml does not exist (old version?)".
std::string MissingComponentMessage(const std::string& componentPath,
                                    const std::string& packFile) {
  return componentPath + ": this component of " + FileNameOf(packFile) +
         " does not exist (old version?)";
}

// Splits at the first dot only: "Form3.Panel1.Label1" gives "Form3" and "Panel1.Label1"; a leading
// dot gives an empty form.
bool SplitComponentPath(const std::string& path, std::string& form, std::string& component) {
  size_t dot = path.find('.');
  if (dot == std::string::npos) return false;
  form = path.substr(0, dot);
  component = path.substr(dot + 1);
  return true;
}

// "form3" and "FORM3" match, as do names that differ only in the case of ä, ö or ü.
bool SameFormName(const std::string& a, const std::string& b) { return FoldName(a) == FoldName(b); }

// Only the window name is folded; component names must match exactly, case included.
bool IsProtectedComponent(const std::string& form, const std::string& component) {
  if (!SameFormName(form, "Form13")) return false;
  static const char* fixed[] = {"Label1", "Label3", "Label6", "Label7",
                                "Label12", "Label15", "Label16"};
  for (const char* f : fixed)
    if (component == f) return true;
  return false;
}

// Twenty text numbers, one per workspace field; two entries of LanguageTextLists share them.
const std::vector<int>& FieldNameTexts() {
  static const std::vector<int> texts = {29,  30,  31,  32,  33,  34,  35,  36,  37,  38,
                                         39,  40,  127, 129, 159, 160, 161, 162, 175, 201};
  return texts;
}

// Each entry is window, control, whether the texts are column captions, whether the chosen item is
// kept, and the text numbers in display order; the table is built once, on the first call.
const std::vector<TLanguageTextList>& LanguageTextLists() {
  static const std::vector<TLanguageTextList> lists = {
      {"Form3", "ListView4", false, false, FieldNameTexts()},
      {"Form3", "FlatComboBox15", false, false, FieldNameTexts()},
      {"Form3", "FlatComboBox14", false, false, {117, 115, 116, 199}},
      {"Form3", "FlatComboBox17", false, false, {142, 143, 144, 145, 146, 147}},
      {"Form3", "ListView1", true, false, {103, 104}},
      {"Form3", "FlatComboBox4", false, true, {111, 112, 113}},
      {"Form3", "FlatComboBox8", false, true, {111, 112, 113}},
      {"Form3", "FlatComboBox10", false, true, {111, 112, 113}},
      {"Form3", "FlatComboBox12", false, true, {111, 112, 113}},
      {"Form3", "FlatComboBox16", false, true, {115, 116, 117, 199}},
      {"Form3", "ComboBox1", false, true, {118, 119, 120, 150}},
      {"Form3", "FlatComboBox1", false, true, {118, 119, 120, 150}},
      {"Form3", "FlatComboBox2", false, true, {121, 122, 123, 124}},
      {"Form3", "FlatComboBox3", false, true, {133, 134, 135, 153, 136}},
      {"Form3", "FlatComboBox19", false, true, {197, 198}},
      {"Form2", "ComboBox1", false, true, {111, 112, 113}},
      {"Form2", "ListView1", true, false, {36, 38, 165}},
      {"Form2", "ListView2", true, false, {39, 30, 31, 38, 40, 36}},
  };
  return lists;
}

// The list works as a stack: the folder at the front is taken, and its sorted subfolders are
// inserted ahead of the rest, which gives a depth-first walk in name order.
std::vector<TLanguagePackInfo> ListLanguagePacks() {
  std::vector<TLanguagePackInfo> result;
  std::vector<fs::path> folders{fs::path(langpath())};
  // Files of a folder first, then its subfolders, each in name order.
  while (!folders.empty()) {
    fs::path folder = folders.front();
    folders.erase(folders.begin());
    std::error_code ec;
    std::vector<fs::path> files, subs;
    // An error opening or stepping through a folder ends only that folder's listing; the walk goes
    // on with the others.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      // Linked folders are not entered, so a link loop cannot make the walk endless. Any regular
      // file ending in ".xml" counts, with the extension compared case-sensitively.
      if (it->is_directory(ec2) && !it->is_symlink(ec2))
        subs.push_back(it->path());
      else if (it->is_regular_file(ec2) && it->path().extension() == ".xml")
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::sort(subs.begin(), subs.end());
    for (const fs::path& f : files) {
      TLanguagePackInfo info;
      info.file = f.string();
      // The name of the folder holding the file names the pack: ".../German/data.xml" gives
      // "German".
      info.folder = f.parent_path().filename().string();
      // A file that is not well-formed is logged by OpenPack and listed with an empty language and
      // author.
      std::unique_ptr<TXMLConfig> pack = OpenPack(info.file);
      info.language = pack->ReadValue("About.Language", "");
      info.author = pack->ReadValue("About.Author", "");
      // As in ReadLanguagePack, Modified is cleared so the store does not save what the reads
      // added.
      pack->Modified = false;
      fs::path icon = f.parent_path() / "icon.bmp";
      if (FileExists(icon.string())) info.icon = icon.string();
      result.push_back(std::move(info));
    }
    // Depth first: this folder's subfolders come before its later siblings.
    folders.insert(folders.begin(), subs.begin(), subs.end());
  }
  return result;
}

}  // namespace qln
