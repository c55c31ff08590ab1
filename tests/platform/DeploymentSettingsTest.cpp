/*
 * Each test starts with none of the deployment variables set and no config file, and catches log
 * lines through the log sink. The tests then check the built-in defaults, that file values are
 * read and the environment overrides them key by key, and that invalid ports keep their defaults
 * and log one line each.
 */
#include "platform/DeploymentSettings.h"
#include "TestHome.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class DeploymentSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing every variable that Keys() lists keeps the runner's own environment from reaching
    // the test.
    for (const auto& key : DeploymentSettings::Keys()) unsetenv(key.variable);
    std::filesystem::create_directories(TestHome() + "/.config/Ravik");
    path_ = DeploymentSettings::DefaultConfigPath();
    std::filesystem::remove(path_);
    SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    SetLogSink({});
    // Unset again so variables set by one test cannot leak into the next.
    for (const auto& key : DeploymentSettings::Keys()) unsetenv(key.variable);
  }
  std::string path_;
  std::vector<std::string> log_;
};

TEST_F(DeploymentSettingsTest, DefaultsWithoutFileOrEnvironment) {
  EXPECT_EQ(path_, TestHome() + "/.config/Ravik/Ravik.conf");
  const DeploymentSettings s = DeploymentSettings::Load();
  EXPECT_EQ(s.cloudHost, "localhost");
  EXPECT_EQ(s.cloudPort, 8443);
  EXPECT_EQ(s.installerPort, 8899);
  EXPECT_EQ(s.linkServer, "127.0.0.1:8600");
  EXPECT_EQ(s.caFile, "");
}

TEST_F(DeploymentSettingsTest, FileIsReadAndEnvironmentOverridesIt) {
  std::ofstream(path_) << "[cloud]\nhost=cloud.example.net\nport=9443\ncaFile=/etc/ravik/ca.pem\n"
                          "[update]\nhost=notes.example.net\ninstallerPort=8080\n"
                          "[link]\nserver=link.example.net:7000\n";
  setenv("RAVIK_CLOUD_HOST", "127.0.0.1", 1);
  setenv("RAVIK_LINK_SERVER", "127.0.0.1:17700", 1);
  const DeploymentSettings s = DeploymentSettings::Load();
  EXPECT_EQ(s.cloudHost, "127.0.0.1");
  EXPECT_EQ(s.cloudPort, 9443);
  EXPECT_EQ(s.caFile, "/etc/ravik/ca.pem");
  EXPECT_EQ(s.updateHost, "notes.example.net");
  // The file sets only the update host, so the port keeps its default of 8443.
  EXPECT_EQ(s.updatePort, 8443);
  EXPECT_EQ(s.installerPort, 8080);
  EXPECT_EQ(s.linkServer, "127.0.0.1:17700");
  EXPECT_TRUE(log_.empty());
}

TEST_F(DeploymentSettingsTest, InvalidPortsAreIgnoredWithOneLineEach) {
  // Three rejections: "http" is not a number, 70000 is above 65535 and 0 is not a usable port.
  std::ofstream(path_) << "[cloud]\nport=http\n";
  setenv("RAVIK_INSTALLER_PORT", "70000", 1);
  setenv("RAVIK_UPDATE_PORT", "0", 1);
  const DeploymentSettings s = DeploymentSettings::Load();
  EXPECT_EQ(s.cloudPort, 8443);
  EXPECT_EQ(s.installerPort, 8899);
  EXPECT_EQ(s.updatePort, 8443);
  EXPECT_EQ(log_.size(), 3u);
}

}  // namespace
