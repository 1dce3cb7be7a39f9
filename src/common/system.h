// Small wrappers around the operating system: system folders, file-type
// descriptions, volume labels, file owners, recursive search, M3U playlists,
// the trash, opening files and addresses, downloads and the remote-session probe.
// Folder results end with "/".
#pragma once

#include <string>
#include <vector>

namespace qln {

// The folder for temporary files ($TMPDIR, else /tmp).
std::string TempPath();
// The system's root folder, "/": what "%SYSTEMROOT%" stands for here.
std::string WindowsDir();
// Replaces "%SYSTEMROOT%" by WindowsDir() and "%SYSTEMDRIVE%" by the empty text (the one
// root of the file system has no drive letter), so "%SYSTEMDRIVE%/music" is "/music".
std::string ExpandSystemVars(const std::string& text);

// The desktop's description of a file type ("MP3 audio"), from shared-mime-info; the
// extension + " File" when the type is unknown.
std::string FileTypeFromExt(const std::string& ext);

// The label of the file system that holds `path`; language text 128 with "%s" replaced
// by `path` when it has none or it cannot be found.
std::string VolumeLabel(const std::string& path);

// The owner of a file: the host name as domain and the owner's user name. False when the
// file or its owner's account cannot be found.
bool FileOwner(const std::string& path, std::string& domain, std::string& account);

// The name of the logged-on user, ASCII letters in lower case.
std::string LoginName();

// `folderAndMask` is a folder and a file mask ("/music/*.mp3"). Appends the full path of
// every matching file of the folder (in the order the file system lists them), then does
// the same in each subfolder whose name does not begin with ".". Masks compare without
// ASCII case, and "*.*" matches every name.
void FindFilesRecursive(const std::string& folderAndMask, std::vector<std::string>& list);

// Appends the existing files that the lines of an M3U playlist name (see system.cpp).
void ReadM3uFileList(const std::string& playlist, std::vector<std::string>& list);

// Moves a file to the desktop's trash, from where the file manager can restore it.
bool MoveToRecycleBin(const std::string& path);

// Opens a file (or URI) with the desktop's default application for it. `parameters`,
// `folder` and `showMode` are accepted for the callers' sake; a document opened with its
// default application takes none of them. False when nothing could be started.
bool RunProgram(const std::string& file, const std::string& parameters = {},
                const std::string& folder = {}, int showMode = 1);
// Opens an address (http, https, ftp, mailto, or a local file) in the desktop's default
// handler for it, normally the web browser. Other schemes are refused.
bool OpenInBrowser(const std::string& url);

// Downloads an http or https address into a file, with TLS verification. The file is
// replaced only after a complete download; false on any failure.
bool DownloadFile(const std::string& url, const std::string& localPath);

// True in a remote session: logged in over SSH (SSH_CONNECTION, SSH_CLIENT or SSH_TTY set)
// or in an xrdp remote desktop (XRDP_SESSION set).
bool IsRemoteSession();

namespace detail {
// The label that /dev/disk/by-label style folder `byLabel` gives the block device
// `device` (a node such as /dev/sda1); empty when none does.
std::string LabelOfDevice(const std::string& device, const std::string& byLabel);
// Undoes the \xNN escapes of udev's link names ("My\x20Disk" -> "My Disk").
std::string UnescapeUdevName(const std::string& name);
}  // namespace detail

}  // namespace qln
