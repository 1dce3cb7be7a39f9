// Language packs: a folder below langpath() with "data.xml" (the texts, in the
// settings-file format), and optionally "help.html" and "intro.html". The
// English pack is the fallback for everything a pack lacks.
//
// The core reads a pack into plain data: the 202 language texts (set into the
// process table of common/language.h) and the component properties the
// windows apply by name. The desktop program applies the properties to its
// widgets; nothing here knows a widget.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/language.h"

namespace qln {

class TXMLConfig;

// langpath() + name + "/data.xml".
std::string LanguagePackFile(const std::string& name);

// The English name of the system's language ("German"), from the locale
// (LC_ALL, LC_MESSAGES, LANG); "English" for the C locale or an unknown code.
std::string SystemLanguageName();
// The English name of an ISO 639-1 language code ("de" -> "German"); empty when unknown.
std::string LanguageNameOfCode(const std::string& code);

// The pack chosen at start-up: the setting when the override is on; otherwise
// the system language's pack when its data.xml exists; otherwise the setting.
// Returns the path of the pack's data.xml.
std::string ChooseLanguagePack(bool overrideDetection, const std::string& settingLanguage,
                               const std::string& systemLanguage);

// One string property a pack sets on a component.
struct TPackProperty {
  std::string key;            // the pack key as listed ("Data.Form3.Label1.Caption")
  std::string componentPath;  // "Form3.Label1" (window and component) or, for a
                              // workspace key, the component name alone ("Label1")
  std::string property;       // "Caption"
  std::string value;          // the pack's value, else English, else empty
};

struct TLanguagePack {
  std::string packFile;   // the pack's data.xml
  std::string helpFile;   // the pack's help.html, else the English one
  std::string startPage;  // the pack's intro.html, else the English one
  // Keys of the section "Data" (for the program's windows) and "Form1" (for
  // every media workspace window): the pack's in its order, then the English
  // keys the pack lacks, in the English order.
  std::vector<TPackProperty> windowProperties;
  std::vector<TPackProperty> workspaceProperties;
  std::array<std::string, kLanguageTextCount> texts;  // pack, else English, else empty
};

// Reads a pack merged with langpath() + "English/data.xml". A missing pack file
// gives everything from English; a pack file that is not well-formed is logged
// and treated the same way.
TLanguagePack ReadLanguagePack(const std::string& packFile);

// Loads a pack: remembers `packFile` (an empty path loads the pack loaded last
// again), logs "Loading language pack from data.xml", reads it and sets the
// language texts. The result is also kept as CurrentLanguagePack() for the
// windows to apply.
const TLanguagePack& LoadLanguagePack(const std::string& packFile = {});
const TLanguagePack& CurrentLanguagePack();
// The path loaded last (empty before the first load).
const std::string& LastLanguagePackFile();

// The warning for a pack key whose component does not exist.
std::string MissingComponentMessage(const std::string& componentPath, const std::string& packFile);

// Splits "Form3.Label1" into window and component names at the first ".".
// False when there is no ".".
bool SplitComponentPath(const std::string& path, std::string& form, std::string& component);
// True for the about box's fixed labels, which no pack may change.
bool IsProtectedComponent(const std::string& form, const std::string& component);
// Window names compare as the program compares them (ASCII letters and ä ö ü folded).
bool SameFormName(const std::string& a, const std::string& b);

// Item lists and list columns that are set from language texts, not by name.
struct TLanguageTextList {
  const char* form;     // "Form3", "Form2"
  const char* control;  // "FlatComboBox15", "ListView1"
  bool columns;         // column captions rather than items
  bool keepIndex;       // the chosen item is kept across the change
  std::vector<int> texts;
};
const std::vector<TLanguageTextList>& LanguageTextLists();
// The language texts of the workspace fields 0..19, in field order.
const std::vector<int>& FieldNameTexts();

// One row of the control centre's language list.
struct TLanguagePackInfo {
  std::string folder;    // the folder that holds the pack's file (the pack's name)
  std::string language;  // About.Language
  std::string author;    // About.Author
  std::string icon;      // the folder's icon.bmp, or empty
  std::string file;      // the XML file found
};
// Every "*.xml" file below langpath(), folders in name order, files before subfolders.
std::vector<TLanguagePackInfo> ListLanguagePacks();

}  // namespace qln
