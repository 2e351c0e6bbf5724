#include <gtest/gtest.h>

#include <optional>
#include <string>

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
    std::optional<std::string> certFile;  // none: unset
    std::string expected;
  };
  const Case cases[] = {
      {"/srv/own-ca.pem", std::nullopt, "/srv/own-ca.pem"},  // the setting wins, readable or not
      {"/srv/own-ca.pem", bundle, "/srv/own-ca.pem"},
      {"", bundle, bundle},
      {"", (dir / "missing.pem").string(), systemBundle},
      {"", (dir / "empty.pem").string(), systemBundle},
      {"", dir.path().string(), systemBundle},  // a folder is no bundle
      {"", std::nullopt, systemBundle},
  };
  for (const Case& c : cases) {
    env.set("WAYLOFT_TLS_CA_FILE", c.setting);
    if (c.certFile) {
      env.set("SSL_CERT_FILE", *c.certFile);
    } else {
      env.unset("SSL_CERT_FILE");
    }
    EXPECT_EQ(platform::tlsRootsFile(), c.expected) << c.setting << " / " << c.certFile.value_or("-");
  }
}

}  // namespace
