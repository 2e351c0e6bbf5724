/*
 * Settles first whether there is a hold time, since that one value picks the path: hide the window
 * and hand over to the hint window, or start the product here and quit the loop. Both paths share
 * the product path and the opening events. The package-mode function only joins folder and file
 * name and asks the desktop to show the result.
 */
#include "launch/launch_product.h"

#include "log/log.h"
#include "platform/shell.h"
#include "window/alient_wnd.h"
#include "window/run_paths.h"
#include "steps/net_frame_check.h"
#include "steps/product_launch.h"

namespace launch {

void LaunchProduct(window::InstallUIMainWnd& window, EventSink& events, window::ProcessExit& exit) {
  window.checkWindowThread("LaunchProduct");
  InstallSession& session = window.session();
  const std::optional<std::string> installDir = window.GetInstallDir();
  // The product shows its own .NET notice then; a hint window would sit over it.
  if (installDir && WillShowNetFrameCheck(*installDir)) session.Gif_duration = 0;
  // Read only after the .NET check above, which may have set the duration to 0 and so turned a
  // held launch into a direct one.
  const bool direct = session.Gif_duration == 0;

  events.sendEvent("DownloaderInfo00", "Start001", "", false);
  events.sendEvent("Download", "7.ProgramLaunch", "", direct);
  const std::string productPath = session.configure ? GetProductExePath(*session.configure, installDir) : std::string();
  // The quotes keep a path with spaces in one piece.
  const std::string quotedPath = "\"" + productPath + "\"";
  events.sendEvent("Download", "9.StartWindow", std::to_string(session.Gif_duration), direct);

  if (!direct) {
    window.hide();
    window::CAlientWnd hint(window.application(), session.admin_flag, quotedPath,
                            session.configure ? session.configure->Software_name : std::string(),
                            session.Gif_duration, session.languageIndex, {&events, &exit, &window.languageTexts()});
    hint.run();
    return;
  }

  // Only -1 counts as a failure; the closing event and the end of the message loop follow either
  // way.
  if (StartTargetMainExe(quotedPath, session.admin_flag, &events) == -1) {
    window.showPlainMessage(window.GetLanguageText("message_page", "ClickShortcutToLaunchText", session.languageIndex));
  }
  events.sendEvent("CrashRate", "Close", "", true);
  exit.quitMessageLoop();
}

void RevealDownloadedFile(window::InstallUIMainWnd& window) {
  window.checkWindowThread("RevealDownloadedFile");
  const InstallSession& session = window.session();
  const std::string path = session.downloadFolder + window::kSeparator + window.GetDownloadFileName();
  if (!platform::shellReveal(path)) LOG(INFO) << " The file manager did not show " << path;
}

}  // namespace launch
