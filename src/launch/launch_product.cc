#include "launch/launch_product.h"

#include "launch/alient_wnd.h"
#include "log/log.h"
#include "platform/shell.h"
#include "window/run_paths.h"
#include "workflow/net_frame_check.h"
#include "workflow/product_launch.h"

namespace launch {

void LaunchProduct(window::InstallUIMainWnd& window, EventSink& events, window::ProcessExit& exit) {
  const std::optional<std::string> installDir = window.GetInstallDir();
  // The product shows its own .NET notice then; a hint window would sit over it.
  if (installDir && WillShowNetFrameCheck(*installDir)) window.Gif_duration = 0;
  const bool direct = window.Gif_duration == 0;

  events.sendEvent("DownloaderInfo00", "Start001", "", false);
  events.sendEvent("Download", "7.ProgramLaunch", "", direct);
  const std::string productPath = window.configure ? GetProductExePath(*window.configure, installDir) : std::string();
  const std::string quotedPath = "\"" + productPath + "\"";
  events.sendEvent("Download", "9.StartWindow", std::to_string(window.Gif_duration), direct);

  if (!direct) {
    window.hide();
    CAlientWnd hint(window.application(), window.admin_flag, quotedPath,
                    window.configure ? window.configure->Software_name : std::string(), window.Gif_duration,
                    window.languageIndex, {&events, &exit, &window.languageTexts()});
    hint.run();
    return;
  }

  if (StartTargetMainExe(quotedPath, window.admin_flag, &events) == -1) {
    window.showPlainMessage(window.GetLanguageText("message_page", "ClickShortcutToLaunchText", window.languageIndex));
  }
  events.sendEvent("CrashRate", "Close", "", true);
  exit.quitMessageLoop();
}

void RevealDownloadedFile(window::InstallUIMainWnd& window) {
  const std::string path = window.downloadFolder + window::kSeparator + window.GetDownloadFileName();
  if (!platform::shellReveal(path)) LOG(INFO) << " The file manager did not show " << path;
}

}  // namespace launch
