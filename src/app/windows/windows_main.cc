// Wayloft-online-setup.exe until the window toolkit draws on Windows: the program carries its
// resources and the web-log component's exports, answers the `debug` command line as the
// installer does, and says that its window is not there yet.
#include <cstdio>
#include <cstring>

#include "telemetry/i_web_log.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "debug") == 0) std::puts("test");
  // The exports are the web-log component's; keep them in the program.
  IWebLog* webLog = CreateExportObj();
  DestroyExportObj(webLog, nullptr);
  std::fputs("Wayloft online installer: this Windows build has no window yet.\n", stderr);
  return 0;
}
