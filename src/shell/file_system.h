// The few facts about files and folders the shell asks, the few changes it makes, and paths to
// and from the UTF-8 text pages and messages use. The build picks the implementation:
// file_system_posix.cc (std::filesystem) on Linux and for the headless build,
// file_system_win32.cc (the wide Windows API) on Windows. On Windows std::filesystem's
// operations and its conversions between paths and narrow text bring iostreams and every
// locale facet into the program; keeping them behind this module keeps them out of it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace velkaris::shell {

// UTF-8 text to a path and back (std::filesystem would use the ANSI code page on Windows).
// Invalid UTF-8, and on Windows an unpaired surrogate, becomes U+FFFD.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

// Whether `path` names a folder (following links). Nothing there, or no access, is false.
bool is_folder(const std::filesystem::path& path);

// Makes `folder` and every missing folder above it: true when `folder` itself was made, false
// when it was there already (as a folder or not). The error is the system's reason.
Result<bool> make_folders(const std::filesystem::path& folder);

// Leaves `folder` to its owner alone where the system keeps such rights on the folder itself
// (POSIX modes); on Windows a new folder inherits the user's profile's rights, which already
// are. Best effort: failing changes nothing that worked.
void make_owner_only(const std::filesystem::path& folder);

// Removes the file at `file`, if it can; what is left is the caller's to ignore.
void remove_file(const std::filesystem::path& file);

// The absolute, lexically normal form of `path` with the links the platform's std::filesystem
// resolves resolved (symbolic links on POSIX). The error is the system's reason when nothing is
// there.
Result<std::filesystem::path> real_path(const std::filesystem::path& path);

// real_path() of the longest leading part of `path` that exists, the rest appended normalised.
Result<std::filesystem::path> weakly_real_path(const std::filesystem::path& path);

}  // namespace velkaris::shell
