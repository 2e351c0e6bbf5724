// The paths an installation run uses, from the skin's configure.xml labels (Extra_download_url,
// Software_name) and the configuration's Software_version: the download stem, the temporary
// download folder, the package folder, the download file and its side files, and the
// installation directory made from the path box. Pure text except the two folder operations,
// which create their folder. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace window {

inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// The last path segment of the URL label up to its first "."; the product name when the
// label has no "/" or no "." after it.
std::string GetDownloadStem(std::string_view extraDownloadUrl, std::string_view softwareName);
// Long form of the user's private temporary folder, the stem, a separator; both made private
// to the user (0700, owner checked). Absent when they cannot be made so.
std::optional<std::string> GetDownloadTempFolder(std::string_view extraDownloadUrl, std::string_view softwareName);
// The package folder: the private download folder for an ".exe" label (no trailing
// separator), else the desktop, then the stem, created with its parents. Absent when it cannot be created.
std::optional<std::string> GetInitialDownloadFolder(std::string_view extraDownloadUrl, std::string_view softwareName);
// The last segment cut before its last ".", "_", the version, ".exe" or ".apk".
std::string GetDownloadFileName(std::string_view extraDownloadUrl, std::string_view softwareVersion);
// True when the label ends with ".exe": the installer mode (else the package mode).
bool isInstallerMode(std::string_view extraDownloadUrl);

// Installer mode: temporary download folder + file name; package mode: package folder,
// a separator, file name.
std::string downloadPath(bool installerMode, std::string_view tempFolder, std::string_view packageFolder,
                         std::string_view fileName);
inline std::string taskInfoPath(std::string_view downloadPath) { return std::string(downloadPath) + ".xml"; }
inline std::string verificationRecordPath(std::string_view downloadPath) { return std::string(downloadPath) + ".db"; }

// The installation directory: the path box text with every "\" made the separator, then a
// separator and the product folder name unless the text holds that name already. Absent
// when the text is not a usable folder: empty, relative, holding control characters or a
// ".." part that could lead out of the chosen folder.
std::optional<std::string> GetInstallDir(std::string_view pathBoxText, std::string_view productFolderName);

// The Browse rule: a chosen folder that does not mention "Corvane" gets a separator (when it
// does not end with one) and "Corvane".
std::string withMakerFolder(std::string chosen);

}  // namespace window
