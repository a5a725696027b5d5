// Paths as the shell holds them (UTF-8 text, as pages and messages use them), worked out by
// the platform's rules, and the few facts about files and folders the shell asks and changes it
// makes. The build picks the implementation: file_system_posix.cc (std::filesystem) on Linux
// and for the headless build, file_system_win32.cc (the wide Windows API, and Windows' path
// rules written out here) on Windows. On Windows std::filesystem, even its path class alone,
// brings iostreams and every locale facet into the program; keeping it behind this module keeps
// it out of the Windows program.
#pragma once

#include <string>
#include <string_view>

#include "shell/common/result.h"

namespace velkaris::shell {

// The path as the system's calls take it: UTF-16 on Windows (invalid UTF-8 becomes U+FFFD),
// the bytes themselves elsewhere.
#ifdef _WIN32
using NativePath = std::wstring;
inline constexpr char kPreferredSeparator = '\\';
#else
using NativePath = std::string;
inline constexpr char kPreferredSeparator = '/';
#endif
NativePath native_path(std::string_view path);

// Computations on the text alone, by the rules of std::filesystem::path on the platform
// (Windows: a drive letter as the root name, `/` and `\` both separators).
// `base` / `below`: `below` when it is absolute or names another root, else appended.
std::string join_path(std::string_view base, std::string_view below);
// Lexically normal: "." and "name/.." gone, separators the platform's own, "." for nothing.
std::string normal_path(std::string_view path);
bool is_absolute_path(std::string_view path);
// Whether it names a root (a drive or a root folder), so that joining replaces it.
bool has_root(std::string_view path);
std::string root_of(std::string_view path);
// The path without its last name ("" for a single relative name; a root is its own parent).
std::string parent_of(std::string_view path);
// The last name, "" when the path ends in a separator or is only a root.
std::string file_name_of(std::string_view path);
// The last name's extension with its dot (".gz" of "a.tar.gz"; none for ".bashrc").
std::string extension_of(std::string_view path);
// Whether `path` lies below `folder` (both lexically normal), name by name.
bool is_below(std::string_view path, std::string_view folder);

// Whether `path` names a folder (following links). Nothing there, or no access, is false.
bool is_folder(const std::string& path);

// Makes `folder` and every missing folder above it: true when `folder` itself was made, false
// when it was there already as a folder. The error is the system's reason.
Result<bool> make_folders(const std::string& folder);

// Leaves `folder` to its owner alone where the system keeps such rights on the folder itself
// (POSIX modes); on Windows a new folder inherits the rights of the user's profile, which
// already are. Best effort: failing changes nothing that worked.
void make_owner_only(const std::string& folder);

// Removes the file at `file`, if it can; what is left is the caller's to ignore.
void remove_file(const std::string& file);

// The absolute, lexically normal form of `path` with the links std::filesystem resolves on the
// platform resolved (symbolic links on POSIX; none on Windows). The error is the system's
// reason when nothing is there.
Result<std::string> real_path(const std::string& path);

// real_path() of the longest leading part of `path` that exists, the rest appended normalised.
Result<std::string> weakly_real_path(const std::string& path);

}  // namespace velkaris::shell
