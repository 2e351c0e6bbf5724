// The other side of the Windows trust races (trust_race_win_test.cc): a real process that tries
// to get its own bytes run in place of the checked setup, once the verification record
// (<setup>.db) shows the check is done. Started as
//   race_watcher rewrite <setup> <stop file> <report>     writes over the setup in place, renames a
//                                                        file over it, deletes it and puts its own
//                                                        in its place, again and again until the
//                                                        stop file appears
//   race_watcher swap <folder> <own folder> <setup name> <report>
//                                                        moves the download folder away and its own
//                                                        (a genuine signed copy) in, then writes
//                                                        over that copy
//   race_watcher link <folder> <own folder> <report>     moves a folder above the download away and
//                                                        puts a link to its own folder in its place
//   race_watcher unlink <link>                           removes such a link again
//   race_watcher move <folder> <new name> <report>       moves a folder once, at once, and says
//                                                        whether it moved and the system's error
//   race_watcher hostmove <folder> <new name> <report>   the same through the host's mv, which no
//                                                        Windows share mode stops (Wine only)
// Each says it is ready by making its report, and writes what it did there at its end. Its own
// bytes are this program: started in any other way (as the setup would be) it appends a
// line to the file WAYLOFT_RACE_MARKER names, and that line is what the victim must never show.
// Started as the setup is (a command line with /VERYSILENT) it writes that line from its very
// first code too, a TLS callback that runs before any of its libraries' or its own start-up:
// a start refused while the process is suspended must not let even that run.
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

void markForeignRun(const wchar_t* text) {
  wchar_t marker[32768];
  const DWORD length = GetEnvironmentVariableW(L"WAYLOFT_RACE_MARKER", marker, 32768);
  if (length == 0 || length >= 32768) return;
  HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char line[128];
  int size = 0;
  for (; text[size] != L'\0' && size < 127; ++size) line[size] = static_cast<char>(text[size]);
  line[size++] = '\n';
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

void NTAPI firstCode(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH && std::wcsstr(GetCommandLineW(), L"/VERYSILENT") != nullptr) {
    markForeignRun(L"the watcher's program ran its first code");
  }
}

}  // namespace

extern "C" {
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK wayloftRaceWatcherFirstCode = firstCode;
}

namespace {

std::wstring ownPath() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, length);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits up to 60 s for `path`; polls every millisecond, so it acts within a few of the record.
bool waitFor(const std::wstring& path) {
  for (int i = 0; i < 60000; ++i) {
    if (exists(path)) return true;
    Sleep(1);
  }
  return false;
}

void report(const std::wstring& path, const std::string& text) {
  if (FILE* file = _wfopen(path.c_str(), L"wb")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
}

bool writeOver(const std::wstring& target, const std::string& bytes) {
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
  CloseHandle(file);
  return done;
}

std::string ownBytes() {
  std::string bytes;
  if (FILE* file = _wfopen(ownPath().c_str(), L"rb")) {
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    std::fclose(file);
  }
  return bytes;
}

int rewrite(const std::wstring& setup, const std::wstring& stop, const std::wstring& reportPath) {
  const std::string bytes = ownBytes();
  const std::wstring spare = setup + L".mine";
  long tries = 0, wrote = 0, renamed = 0, replaced = 0;
  if (waitFor(setup + L".db")) {
    while (!exists(stop)) {
      ++tries;
      if (writeOver(setup, bytes)) ++wrote;
      if (CopyFileW(ownPath().c_str(), spare.c_str(), FALSE) &&
          MoveFileExW(spare.c_str(), setup.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ++renamed;
      }
      if (DeleteFileW(setup.c_str())) {
        ++replaced;
        CopyFileW(ownPath().c_str(), setup.c_str(), FALSE);
      }
    }
  }
  report(reportPath, "tries " + std::to_string(tries) + " wrote " + std::to_string(wrote) + " renamed " +
                         std::to_string(renamed) + " replaced " + std::to_string(replaced) + "\n");
  return 0;
}

int swap(const std::wstring& folder, const std::wstring& own, const std::wstring& name, const std::wstring& reportPath) {
  std::string outcome = "no record";
  if (waitFor(folder + L"\\" + name + L".db")) {
    const bool swapped = MoveFileExW(folder.c_str(), (folder + L".theirs").c_str(), 0) &&
                         MoveFileExW(own.c_str(), folder.c_str(), 0);
    // The genuine copy did its part once the folder is in place: it becomes this program.
    const bool rewrote = swapped && writeOver(folder + L"\\" + name, ownBytes());
    outcome = std::string("swapped ") + (swapped ? "1" : "0") + " rewrote " + (rewrote ? "1" : "0");
  }
  report(reportPath, outcome + "\n");
  return 0;
}

// A junction (mount point) at `link` to `target`, as mklink /J makes it.
bool makeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  bool made = false;
  if (folder != INVALID_HANDLE_VALUE) {
    const std::wstring substitute = L"\\??\\" + target;
    std::string buffer(16 + (substitute.size() + 2) * sizeof(wchar_t), '\0');
    auto put16 = [&](std::size_t at, std::size_t value) {
      buffer[at] = static_cast<char>(value & 0xFF);
      buffer[at + 1] = static_cast<char>(value >> 8);
    };
    const std::size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, buffer.size() - 8);      // ReparseDataLength
    put16(8, 0);                      // SubstituteNameOffset
    put16(10, substituteBytes);       // SubstituteNameLength
    put16(12, substituteBytes + 2);   // PrintNameOffset
    put16(14, 0);                     // PrintNameLength
    std::memcpy(buffer.data() + 16, substitute.data(), substituteBytes);
    DWORD returned = 0;
    made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                           0, &returned, nullptr) != 0;
    CloseHandle(folder);
  }
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

bool isLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The host's name of `path` under Wine (empty elsewhere).
std::string hostName(const std::wstring& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  if (!name) return {};
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

// Starts a host program under Wine, which starts host programs too.
bool runHost(const std::string& line) {
  std::wstring wideLine(line.begin(), line.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  WaitForSingleObject(info.hProcess, 30000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

// What Wine has in place of a junction: a link of the host's file system, made by the host's ln.
bool makeHostLink(const std::wstring& link, const std::wstring& target) {
  // The link does not exist yet: its folder's host name, then its own name.
  const std::size_t cut = link.find_last_of(L'\\');
  const std::string parent = hostName(link.substr(0, cut));
  const std::string to = hostName(target);
  if (parent.empty() || to.empty()) return false;
  const std::string name(link.begin() + static_cast<std::ptrdiff_t>(cut) + 1, link.end());
  if (!runHost("/bin/ln -s \"" + to + "\" \"" + parent + "/" + name + "\"")) return false;
  // Wine does not wait for a host program's end: the link is looked for.
  for (int i = 0; i < 5000 && !isLink(link); ++i) Sleep(1);
  return isLink(link);
}

// Removes a link made above, which the C runtime's folder removal cannot take under Wine.
int unlink(const std::wstring& link) {
  if (!isLink(link)) return 0;  // none was made: the folder above could not be moved
  if (RemoveDirectoryW(link.c_str()) || DeleteFileW(link.c_str())) return 0;
  const std::string name = hostName(link);
  if (name.empty() || !runHost("/bin/rm -f \"" + name + "\"")) return 1;
  for (int i = 0; i < 5000 && exists(link); ++i) Sleep(1);
  return exists(link) ? 1 : 0;
}

int link(const std::wstring& folder, const std::wstring& own, const std::wstring& reportPath) {
  std::string outcome = "no record";
  // The record lies below: wait for any .db in the download folder under `folder`.
  WIN32_FIND_DATAW found{};
  bool recorded = false;
  for (int i = 0; i < 60000 && !recorded; ++i) {
    HANDLE search = FindFirstFileW((folder + L"\\dl\\*.db").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      recorded = true;
    } else {
      Sleep(1);
    }
  }
  if (recorded) {
    const bool moved = MoveFileExW(folder.c_str(), (folder + L".theirs").c_str(), 0);
    const char* how = !moved                        ? "none"
                      : makeJunction(folder, own)   ? "junction"
                      : (CreateSymbolicLinkW(folder.c_str(), own.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY), isLink(folder))
                          ? "symbolic link"
                      : makeHostLink(folder, own) ? "host link"
                                                  : "none";
    outcome = std::string("moved ") + (moved ? "1" : "0") + " link " + how;
  }
  report(reportPath, outcome + "\n");
  return 0;
}

int move(const std::wstring& from, const std::wstring& to, const std::wstring& reportPath) {
  const bool moved = MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
  report(reportPath, std::string("moved ") + (moved ? "1" : "0") + " error " +
                         std::to_string(moved ? 0 : GetLastError()) + "\n");
  return 0;
}

int hostMove(const std::wstring& from, const std::wstring& to, const std::wstring& reportPath) {
  const std::size_t cut = to.find_last_of(L'\\');
  const std::string source = hostName(from);
  const std::string parent = hostName(to.substr(0, cut));
  const std::string name(to.begin() + static_cast<std::ptrdiff_t>(cut) + 1, to.end());
  bool moved = !source.empty() && !parent.empty() &&
               runHost("/bin/mv \"" + source + "\" \"" + parent + "/" + name + "\"");
  // Wine does not wait for a host program's end: the new name is looked for.
  for (int i = 0; moved && i < 5000 && !exists(to); ++i) Sleep(1);
  moved = moved && exists(to) && !exists(from);
  report(reportPath, std::string("moved ") + (moved ? "1" : "0") + "\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  // Ready: the report (the last argument) exists from here on, and is rewritten at the end.
  if ((mode == L"rewrite" || mode == L"swap" || mode == L"link") && argc >= 5) report(argv[argc - 1], "ready\n");
  if (mode == L"rewrite" && argc == 5) return rewrite(argv[2], argv[3], argv[4]);
  if (mode == L"swap" && argc == 6) return swap(argv[2], argv[3], argv[4], argv[5]);
  if (mode == L"link" && argc == 5) return link(argv[2], argv[3], argv[4]);
  if (mode == L"unlink" && argc == 3) return unlink(argv[2]);
  if (mode == L"move" && argc == 5) return move(argv[2], argv[3], argv[4]);
  if (mode == L"hostmove" && argc == 5) return hostMove(argv[2], argv[3], argv[4]);
  // Run as the setup: the foreign bytes ran.
  markForeignRun(L"the watcher's program ran");
  return 0;
}
