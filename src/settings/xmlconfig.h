// TXMLConfig: a small XML store addressed by dotted keys. The settings file,
// the language packs and the scripts' XML output all use it.
//
// A key "a.b.c" names the attribute "c" of the element <b> inside <a> inside the
// document element <Configuration>. A component that starts with a digit gets the
// prefix "i_" (so "Data.0.x" and "Data.i_0.x" are the same attribute), one trailing
// "." is ignored, and a key with one component names an attribute of the document
// element. Values are kept as text: integers in decimal, booleans as "-1" / "0".
//
// Use it in short passes: create, read or write, destroy (which saves when
// something was written). A file that is not well-formed XML makes the
// constructor throw EXMLConfigError and is never overwritten; a saved file is
// replaced atomically (temporary file, flush, rename), so a crash leaves either
// the old or the new file.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace qln {

// The file exists but cannot be read or is not well-formed XML.
class EXMLConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stored text cannot be converted to the type the caller reads (text where a
// number is expected), like a failed variant conversion.
class EVariantTypeCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TXMLConfig {
 public:
  // Files larger than this are refused (settings, packs and script output are small).
  static constexpr uint64_t kMaxFileSize = 64ull * 1024 * 1024;

  // Loads `fileName` when it exists, otherwise starts an empty <Configuration>
  // document (written at the first save). Throws EXMLConfigError when the file
  // cannot be read or is not well-formed.
  explicit TXMLConfig(std::string fileName);
  // Flush; a failed save is logged (the file on disk stays as it was).
  ~TXMLConfig();
  TXMLConfig(const TXMLConfig&) = delete;
  TXMLConfig& operator=(const TXMLConfig&) = delete;

  // A value was written since the last save.
  bool Modified = false;
  // When true, saving first copies the old file to FileName + ".bak".
  bool Backup = false;
  const std::string& FileName() const { return fileName_; }

  // The attribute's text, or `def` when the key does not name an existing
  // attribute. Missing elements on the way are added in memory (not marked as
  // modified), so a pure read never changes the file.
  std::string ReadValue(const std::string& key, const std::string& def);

  // Typed reads over ReadValue. ReadInteger and ReadBool throw
  // EVariantTypeCastError when the stored text is not a number (booleans also
  // accept "true" / "false"); a boolean is true when its number is not zero.
  std::string ReadString(const std::string& key, const std::string& def = {}) {
    return ReadValue(key, def);
  }
  int64_t ReadInteger(const std::string& key, int64_t def);
  bool ReadBool(const std::string& key, bool def);

  // Stores a value and sets Modified. Integers of every width are stored in
  // decimal, a single-precision real as its rounded integer, a boolean as "-1" or
  // "0", a string as it is. A key that cannot be an XML element or attribute name
  // (an empty component, a space, "<", ...) stores nothing and logs an error.
  void WriteValue(const std::string& key, std::string_view value);
  void WriteValue(const std::string& key, const char* value) {
    WriteValue(key, std::string_view(value ? value : ""));
  }
  void WriteValue(const std::string& key, const std::string& value) {
    WriteValue(key, std::string_view(value));
  }
  void WriteValue(const std::string& key, bool value);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void WriteValue(const std::string& key, T value) {
    if constexpr (std::is_signed_v<T>)
      WriteInteger(key, static_cast<int64_t>(value));
    else
      WriteUnsigned(key, static_cast<uint64_t>(value));
  }
  void WriteValue(const std::string& key, float value);
  // Double-precision reals are not stored: "Type 5 not supported!" is shown.
  void WriteValue(const std::string& key, double value);
  // Any other value type (by its variant type number): shows "Type N not
  // supported!" and stores nothing; Modified is set all the same.
  void WriteUnsupported(const std::string& key, int typeNumber);

  // Appends the full key of every attribute below the element `section` names,
  // in document order, an element's own attributes before its children's. Names
  // appear as stored (with their "i_"). Nothing is listed when the element is missing.
  void ListKeys(const std::string& section, std::vector<std::string>& list);

  // Saves when Modified (copying the old file to ".bak" first when Backup).
  // True when nothing needed saving or the save succeeded; on failure the file
  // on disk is unchanged, the error is logged and Modified stays set.
  bool Flush();

  // The document serialised as it would be saved.
  std::string SaveToString() const;

  // For tests: called at each step of a save (0 before anything is written,
  // then after each written piece, then before and after the rename). A test
  // can end the process inside it to simulate a crash at that point.
  static void SetSaveProbe(std::function<void(int step)> probe);

 private:
  void WriteInteger(const std::string& key, int64_t value);
  void WriteUnsigned(const std::string& key, uint64_t value);
  void Store(const std::string& key, const std::string& text);
  bool Save();

  std::string fileName_;
  std::unique_ptr<pugi::xml_document> doc_;
};

// Runs one settings pass: opens `fileName`, calls `work`, destroys the store
// (saving when something was written). A file that cannot be opened, an
// exception from `work` or a failed save is logged at error level and gives false.
bool SettingsPass(const std::string& fileName, const std::function<void(TXMLConfig&)>& work);

}  // namespace qln
