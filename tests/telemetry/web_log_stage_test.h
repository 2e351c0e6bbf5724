// StageEnvironmentTest with a WebLogEnvironment aimed at the stage and the test's folders.
#pragma once

#include "platform/registry.h"
#include "stage_environment.h"
#include "telemetry/web_log_environment.h"

class WebLogStageTest : public StageEnvironmentTest {
 protected:
  void SetUp() override {
    StageEnvironmentTest::SetUp();
    // Each test starts without a stored identity: under Wine the registry outlives the test.
    platform::deleteRegistryKey(weblog::WebLogEnvironment::current().identityKey);
  }

  // The settings as the stage set them, a fixed machine identity and the test's folders.
  weblog::WebLogEnvironment webLogEnvironment() const {
    weblog::WebLogEnvironment environment = weblog::WebLogEnvironment::current();
    environment.programFolder = programFolder();
    environment.workingFolder = workingFolder();
    environment.clientId = [] { return std::string("5A1B2C3D00155D01C0DE"); };
    environment.macAddressText = [] { return std::string("00155D01C0DE"); };
    environment.osDescription = [] { return std::string("Windows 10 x64"); };
    return environment;
  }
};
