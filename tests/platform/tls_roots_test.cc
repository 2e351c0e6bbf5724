#include <gtest/gtest.h>

#include "platform/tls_roots.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

// The places a distribution keeps its bundle are absolute; these cases vary what the process
// can change (the setting and SSL_CERT_FILE) and compare with the bundle found without them.
TEST(TlsRoots, SettingThenCertFileThenTheSystemsBundle) {
  testing_support::TempDir dir;
  const std::string bundle = (dir / "roots.pem").string();
  testing_support::writeFile(bundle, "-----BEGIN CERTIFICATE-----\n");
  testing_support::writeFile(dir / "empty.pem", "");
  testing_support::ScopedEnvironment env;
  env.unset("SSL_CERT_FILE").set("WAYLOFT_TLS_CA_FILE", "");
  const std::string systemBundle = platform::systemTlsRootsFile();

  struct Case {
    const char* setting;
    const char* certFile;  // null: unset
    std::string expected;
  };
  const Case cases[] = {
      {"/srv/own-ca.pem", nullptr, "/srv/own-ca.pem"},  // the setting wins, readable or not
      {"/srv/own-ca.pem", bundle.c_str(), "/srv/own-ca.pem"},
      {"", bundle.c_str(), bundle},
      {"", (dir / "missing.pem").c_str(), systemBundle},
      {"", (dir / "empty.pem").c_str(), systemBundle},
      {"", dir.path().c_str(), systemBundle},  // a folder is no bundle
      {"", nullptr, systemBundle},
  };
  for (const Case& c : cases) {
    env.set("WAYLOFT_TLS_CA_FILE", c.setting);
    if (c.certFile != nullptr) {
      env.set("SSL_CERT_FILE", c.certFile);
    } else {
      env.unset("SSL_CERT_FILE");
    }
    EXPECT_EQ(platform::tlsRootsFile(), c.expected) << c.setting << " / " << (c.certFile ? c.certFile : "-");
  }
}

}  // namespace
