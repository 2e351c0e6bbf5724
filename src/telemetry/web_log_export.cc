// The C entry points of the component. Nothing may escape them as an exception.
#include <new>

#include "telemetry/web_log.h"

#define WAYLOFT_EXPORT __attribute__((visibility("default")))

extern "C" WAYLOFT_EXPORT IWebLog* CreateExportObj() {
  try {
    return new (std::nothrow) weblog::WebLog();
  } catch (...) {
    return nullptr;
  }
}

extern "C" WAYLOFT_EXPORT void DestroyExportObj(IWebLog* object, void* /*unused*/) {
  delete static_cast<weblog::WebLog*>(object);
}
