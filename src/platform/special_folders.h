// The user's special folders: the temporary folder, the desktop, and where programs are
// installed. Read from the environment on every call (TMPDIR, HOME (else the password database), XDG_CONFIG_HOME,
// XDG_DESKTOP_DIR), so tests redirect them with scoped environment variables. Any thread.
#pragma once

#include <string>

namespace platform {

// $HOME when set and not empty, else the user's entry in the password database.
std::string homeFolder();
// $TMPDIR when set and not empty, else "/tmp"; no trailing separator.
std::string temporaryFolder();
// "<temporary folder>/wayloft-<uid>", made private to this user (0700, owner checked, no
// link), in a temporary folder whose whole path no other user can change (checked_folder.h),
// else (when another user could change it) in /tmp. When another user took the name (or left a link or an open folder there), a
// folder "wayloft-<uid>.XXXXXX" of this user's own beside it, the same one on every start.
// Empty when none can be made (a read-only or missing temporary folder), and `problem` (when
// given) names the folders and why. Every file of a run that is not the user's own choice
// goes here.
std::string privateTemporaryFolder(std::string* problem = nullptr);
// Where the log goes when no private temporary folder can be made: "$XDG_STATE_HOME/wayloft"
// (else "~/.local/state/wayloft"), private to this user; empty when that fails too.
std::string userLogFolder();
// The XDG desktop folder: $XDG_DESKTOP_DIR, else the user-dirs.dirs entry of the user's
// configuration folder, else $HOME/Desktop.
std::string desktopFolder();
// Where programs go: the setting WAYLOFT_PROGRAM_FILES_DIR when not empty, else "/opt" when
// this process may write there, else $HOME/.local/opt.
std::string programFilesFolder();

}  // namespace platform
