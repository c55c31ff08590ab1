/*
 * Starts one simulator for the whole test program through a gtest global environment, seeded with
 * two accounts holding three cameras and an installer entry. It publishes the simulator through
 * g_sim for Sim() and SimSettings(). Each CloudSimTest checks the simulator still runs, points the
 * cloud settings at it and clears its fault table and request log first, then clears the fault
 * table again afterwards.
 */
#include "CloudSim.h"

#include "strings/StringTable.h"
#include "support/WaitUntil.h"

const char kEmailUser[] = "tester@ravik.test";
const char kEmailPassword[] = "secret-1";
const char kPhoneUser[] = "13912345678";
const char kPhonePassword[] = "phone-1";

namespace {

Json::Value Camera(const char* uid, const char* name, const char* pass, int type, int share) {
  return TinySimCamera(uid, name, pass, type, share);
}

Json::Value TestWorld() {
  Json::Value world;
  Json::Value email;
  email["user"] = kEmailUser;
  email["password"] = kEmailPassword;
  email["cameras"].append(Camera("RVKT-000001-AAA", "Porch", "p1", 8, 0));
  email["cameras"].append(Camera("RVKT-000002-BBB", "Garden", "p2", 123, 1));
  world["accounts"].append(email);
  Json::Value phone;
  phone["user"] = kPhoneUser;
  phone["password"] = kPhonePassword;
  phone["cameras"].append(Camera("RVKT-000003-CCC", "Shed", "p3", 211, 0));
  world["accounts"].append(phone);
  world["app"]["installName"] = "RavikSetup-9.9.9.9";
  world["app"]["installerSize"] = 300000;
  return world;
}

// Set only between the environment's SetUp and TearDown; Sim() dereferences it without a check, so
// it may only be called inside that span.
SimProcess* g_sim = nullptr;

class SimEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    SetUiLanguage(UiLanguage::English);
    sim_ = std::make_unique<SimProcess>(TestWorld());
    g_sim = sim_.get();
    // g_sim is already set here, so if the start failed, each CloudSimTest::SetUp also fails on
    // Running() with the same error text.
    ASSERT_TRUE(sim_->Running()) << sim_->Error();
  }
  void TearDown() override {
    g_sim = nullptr;
    sim_.reset();
  }

 private:
  std::unique_ptr<SimProcess> sim_;
};

// Registering during static initialisation hands the environment to gtest, which owns it and runs
// it around all tests without a call from main.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

}  // namespace

SimProcess& Sim() { return *g_sim; }

CloudSettings SimSettings() { return SimSettings(Sim()); }

CloudSettings SimSettings(const SimProcess& sim) { return CloudSettingsFor(sim); }

bool WaitForCloudRequests(unsigned count) {
  // Polls the simulator's request log for up to 120 seconds; count is a lower bound, so extra
  // requests still pass.
  return WaitUntil([count] { return Sim().ControlGet("/control/cloud/requests").size() >= count; }, 120s);
}

void CloudSimTest::SetUp() {
  ASSERT_NE(g_sim, nullptr);
  ASSERT_TRUE(Sim().Running()) << Sim().Error();
  SetCloudSettings(SimSettings());
  // An empty control reply fails the test here, before a fault or request left by an earlier test
  // can leak into this one.
  ASSERT_FALSE(Sim().Control("/control/cloud/clear").empty());
  ASSERT_FALSE(Sim().Control("/control/cloud/requests/clear").empty());
}

void CloudSimTest::TearDown() { Sim().Control("/control/cloud/clear"); }
