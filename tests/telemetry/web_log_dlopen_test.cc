// The component as another program uses it: libwayloft_weblog.so loaded with dlopen, the
// object made and released through the two exported functions, one hit through its table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "stage_environment.h"
#include "telemetry/i_web_log.h"

namespace {

class WebLogDlopenTest : public StageEnvironmentTest {};

TEST_F(WebLogDlopenTest, ExportedFactoryMakesAWorkingObject) {
  // RTLD_NOW resolves the library's symbols at load, so a missing function fails here rather than
  // at its first call.
  void* library = dlopen(WEB_LOG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto create = reinterpret_cast<CreateExportObjFunction>(dlsym(library, "CreateExportObj"));
  auto destroy = reinterpret_cast<DestroyExportObjFunction>(dlsym(library, "DestroyExportObj"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  // This is the mangled name of weblog::urlEncode(std::string_view); finding it would mean that
  // internal functions had become part of the library's interface.
  EXPECT_EQ(dlsym(library, "_ZN6weblog9urlEncodeB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr)
      << "only the factory is exported";

  IWebLog* webLog = create();
  ASSERT_NE(webLog, nullptr);
  EXPECT_EQ(webLog->ReportGaEvent("UA-1-1", "Downloader", "1.0", "Download", "1.Launch", "", "&cd1=1.0"), 0);
  EXPECT_EQ(webLog->ReportGa4Event("&tid=G-1&en=1.Launch"), 0);
  // A null version is refused with -2 and sends nothing, which is why /collect has one hit below.
  EXPECT_EQ(webLog->ReportGaEvent("UA-1-1", "Downloader", nullptr, "Download", "1.Launch", "", "&cd1=1.0"), -2);
  // The object's code lives in the library, so it must be destroyed before dlclose. A null object
  // is accepted too.
  destroy(webLog, nullptr);
  destroy(nullptr, nullptr);
  dlclose(library);

  const auto hits = requestsTo("/collect");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NE(hits[0].body.find("&ec=Download&ea=1.Launch&el=&an=Downloader&av=1.0&cd1=1.0"), std::string::npos);
  EXPECT_EQ(requestsTo("/g/collect").size(), 1u);
}

}  // namespace
