// How a run ends on the window: the end-of-run steps (close button enabled, carousel timer
// stopped, the finish area on page 0, closeRequestKind 1 and WM_INSTALL_ENDED), the failure
// page with "Try again", and the failure handling of a download, a signature check and the
// installer. Install thread; every change goes to the window thread in the order here.
#pragma once

#include <string>

namespace install {

class InstallRun;

// The result a failed run's thread ends with.
inline constexpr int kRunFailed = -1;
// SuperDownloadFile's results, and -5 for a failed signature check.
inline constexpr int kSignatureFailed = -5;

// E1: closebtn enabled.
void enableCloseButton(const InstallRun& run);
// E2 to E4: timer 2000 stopped, main_tablayout page 0, closeRequestKind 1, WM_INSTALL_ENDED.
void closeRun(const InstallRun& run);
// E1 to E4.
void endOfRunSteps(const InstallRun& run);

// "8.DownFail", the failure texts and the warning shown, start_app reading "Try again",
// the shortcut hint hidden.
void ShowFailurePage(const InstallRun& run);

// The message box of a download result (-1 to -4, -6 for a full disk) or of the signature
// failure (-5); 0 for any other result. A failed download (-1) whose proxy refused to
// connect has a box of its own.
int failureBoxKind(int code, bool proxyRefused = false);

// What a download result other than 1 means, for the run's summary; empty for -1, whose
// failed request tells it.
const char* downloadFailureText(int code);

// The events of a download that ended with `code` (not 1), before its failure: "DownErrorCode"
// with the label the event catalogue lists ("error-1" to "error-4"; a result of this engine
// beyond them, such as -6, counts as the failed download -1 there), and for such a result
// "DownErrorDetail" naming it ("DiskFull").
void sendDownloadErrorEvents(const InstallRun& run, int code);
// The labels of those events and of "DownloaderFailed" ("-1" to "-5", else "Unknown"); the
// detail is null for a result the catalogue lists.
std::string downErrorCodeLabel(int code);
const char* downErrorDetailLabel(int code);
std::string downloaderFailedLabel(int code);

// A download that ended with `code` (not 1), or the signature failure: the events, the box
// and the failure page; a result outside the table ends silently. Each writes the run's
// summary line (RunFailure) before its box. Returns kRunFailed.
int failRun(const InstallRun& run, int code, bool proxyRefused = false);

// The run's own files cannot be kept: no private folder could be made for the download, its
// folder was removed during the run, or the download is held by a running program. The failure
// events, the box `box` (MSG_FILES_FAILED unless another fits better) with `detail` (the
// folder or file and what is wrong with it) and the failure page. Returns kRunFailed.
int failLocalFiles(const InstallRun& run, const std::string& detail, int box);
// No private folder could be made for the download (read-only, missing or foreign temporary
// folder); `detail` names the folders and why.
int failStorage(const InstallRun& run, const std::string& detail);

// The installer timed out after `counter` counted waits, or could not be started (counter 0,
// `startError` the system's reason when it gave one). Returns kRunFailed.
int failInstallation(const InstallRun& run, int counter, int startError = 0);

}  // namespace install
