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
// link); empty when it cannot be made so (someone else holds the name, a read-only or
// missing temporary folder). Every file of a run that is not the user's own choice goes here.
std::string privateTemporaryFolder();
// The XDG desktop folder: $XDG_DESKTOP_DIR, else the user-dirs.dirs entry of the user's
// configuration folder, else $HOME/Desktop.
std::string desktopFolder();
// Where programs go: the setting WAYLOFT_PROGRAM_FILES_DIR when not empty, else "/opt" when
// this process may write there, else $HOME/.local/opt.
std::string programFilesFolder();

}  // namespace platform
