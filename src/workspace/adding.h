// Filling a workspace: "Add files by folder" (scan with options), "Add files by
// dialog", files dropped from the shell, and reading the collected files into rows.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "workspace/workspace.h"

namespace qln {

// The options of the add-by-folder window, read at the time of each scan.
struct TAddFolderOptions {
  // The types searched for, in the window's order: ".mp3", ".mp2", ".mp1", ".ogg",
  // ".wma", ".ape", ".mpc", ".vqf", ".aac", ".flac", ".cda", ".asf". All ticked.
  static const std::array<const char*, 12> kTypes;
  std::array<bool, 12> types{true, true, true, true, true, true, true, true, true, true, true, true};
  bool subfolders = true;           // "Search in Subfolders"
  bool useMask = false;             // "Search for files with following text in filename"
  std::string mask;
  bool useMinSize = false;          // "Search for files with a minimum size of" ... "KB"
  int minSizeKB = 0;
  bool useMaxSize = false;          // "Search for files with a maximum size of" ... "KB"
  int maxSizeKB = 0;

  // Turns a type (".mp3" or "mp3", any case) on or off; false when unknown.
  bool SetType(const std::string& type, bool on);
  bool TypeOn(const std::string& dotType) const;
};

// Scans `folder` and reads what it finds into rows at the end of the list.
void AddFolder(TWorkspace& ws, const std::string& folder, const TAddFolderOptions& options,
               bool playSound);
// Collects the matching files of folder F (ending with "/") into ws.PendingFiles:
// types in a fixed order, each in file-system order; then the subfolders, depth
// first, never one whose name begins with ".". False when aborted.
bool ScanFolder(TWorkspace& ws, const std::string& folder, bool recurse,
                const TAddFolderOptions& options);
// The name and size options.
bool AcceptFoundFile(const std::string& path, const TAddFolderOptions& options);
// Reads ws.PendingFiles into rows at the end of the list, in order.
void ReadPendingFiles(TWorkspace& ws, bool playSound);
// "Add files by dialog" with the chosen file.
void AddFileByDialog(TWorkspace& ws, const std::string& path);
// Files and folders dropped from the shell, in the order delivered.
void DropFiles(TWorkspace& ws, const std::vector<std::string>& items,
               const TAddFolderOptions& options);

}  // namespace qln
