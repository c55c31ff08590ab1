// The application update check: the version document's rules on their own,
// then the whole check against the simulator's update service on the
// offscreen platform (the fetch on the cloud tools' thread, the notice or the
// question back on the user-interface thread).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "cloud/AppUpdate.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudTools.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"
#include "support/RavikSimProcess.h"
#include "support/SimCloudSettings.h"
#include "update/AppUpdateCheck.h"

namespace {

// Set by Environment for the whole program and cleared before the simulator ends; fixtures assert
// that it is not null.
SimProcess* g_sim = nullptr;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static int argc = 1;
    static char name[] = "update_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    SetUiLanguage(UiLanguage::English);
    // One simulator process, started here once, serves every test; fixtures clear its cloud state
    // between tests.
    sim_ = std::make_unique<SimProcess>(OneAccountWorld("update@ravik.test", "update-1"));
    g_sim = sim_.get();
  }
  // Undoes SetUp in reverse: the global pointer first, so nothing reaches an ended simulator, then
  // the simulator, then the application.
  void TearDown() override {
    g_sim = nullptr;
    sim_.reset();
    app_.reset();
  }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<SimProcess> sim_;
};

// Registered during static initialisation, so gtest owns the environment and runs SetUp before the
// first test and TearDown after the last.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// Builds a version document as JSON text; a null argument leaves that member out, which the cases
// use to test missing members.
std::string Document(const char* newVersion, const char* md5 = "0123456789abcdef0123456789ABCDEF",
                     const char* content = "Faster pictures", const char* installName = "RavikSetup") {
  Json::Value v;
  if (newVersion) v["newVersion"] = newVersion;
  if (md5) v["MD5"] = md5;
  if (content) v["updateContent"] = content;
  if (installName) v["installName"] = installName;
  return Json::writeString(Json::StreamWriterBuilder(), v);
}

// Packed versions compare as signed ints. A document missing newVersion, MD5 or installName, or
// holding one of the wrong type, is refused as unknown, while an updateContent that is missing or
// not a string still gives an offer with empty changes.
TEST(AppVersionDocument, ComparesPackedVersionsAndRefusesIncompleteDocuments) {
  struct Case {
    const char* name;
    std::string document;
    const char* program;
    int result;
    const char* content;  // of an offer
  } cases[] = {
      {"tenth patch is newer than ninth", Document("1.0.0.10"), "1.0.0.9", kAppUpdateOffered, "Faster pictures"},
      {"the same version", Document("1.0.0.9"), "1.0.0.9", kAppUpdateCurrent, nullptr},
      {"an older version", Document("1.0.0.8"), "1.0.0.9", kAppUpdateCurrent, nullptr},
      {"minor outweighs patch", Document("1.1.0.0"), "1.0.255.255", kAppUpdateOffered, "Faster pictures"},
      {"a program without a version", Document("0.0.0.1"), "0.0.0.0", kAppUpdateOffered, "Faster pictures"},
      {"a program version of three parts counts 0", Document("0.0.0.1"), "2.0.0", kAppUpdateOffered,
       "Faster pictures"},
      {"parts read their leading digits", Document("1.0.0.9beta"), "1.0.0.8", kAppUpdateOffered, "Faster pictures"},
      // 128.x.x.x packs negative in 32 signed bits: never newer.
      {"signed comparison", Document("128.0.0.0"), "1.0.0.0", kAppUpdateCurrent, nullptr},
      {"empty changes still offer", Document("2.0.0.0", "abc", ""), "1.0.0.0", kAppUpdateOffered, ""},
      {"missing changes still offer", Document("2.0.0.0", "abc", nullptr), "1.0.0.0", kAppUpdateOffered, ""},
      {"three-part version", Document("1.0.10"), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"five-part version", Document("1.0.0.0.1"), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"no version", Document(nullptr), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"no digest", Document("2.0.0.0", nullptr), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"empty digest", Document("2.0.0.0", ""), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"no installer name", Document("2.0.0.0", "abc", "x", nullptr), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"version as a number", R"({"newVersion":2,"MD5":"abc","installName":"R"})", "1.0.0.9", kAppUpdateUnknown,
       nullptr},
      {"null members", R"({"newVersion":null,"MD5":"abc","installName":"R"})", "1.0.0.9", kAppUpdateUnknown,
       nullptr},
      {"changes as an object", R"({"newVersion":"2.0.0.0","MD5":"a","installName":"R","updateContent":{}})",
       "1.0.0.9", kAppUpdateOffered, ""},
      {"an array", R"([{"newVersion":"2.0.0.0"}])", "1.0.0.9", kAppUpdateUnknown, nullptr},
      // The name becomes a path in the install folder and part of a URL.
      {"installer name climbing out", Document("2.0.0.0", "abc", "x", "../../.profile"), "1.0.0.9",
       kAppUpdateUnknown, nullptr},
      {"installer name with a folder", Document("2.0.0.0", "abc", "x", "sub/RavikSetup"), "1.0.0.9",
       kAppUpdateUnknown, nullptr},
      {"installer name like an option", Document("2.0.0.0", "abc", "x", "--help"), "1.0.0.9", kAppUpdateUnknown,
       nullptr},
      {"installer name with a query", Document("2.0.0.0", "abc", "x", "Ravik?x=1"), "1.0.0.9", kAppUpdateUnknown,
       nullptr},
      {"a package file name", Document("2.0.0.0", "abc", "x", "ravik_2.0.0.0+b1~rc_amd64"), "1.0.0.9",
       kAppUpdateOffered, "x"},
      {"SHA-256 as a number", R"({"newVersion":"2.0.0.0","MD5":"a","installName":"R","SHA256":7})", "1.0.0.9",
       kAppUpdateUnknown, nullptr},
      {"signature as an object", R"({"newVersion":"2.0.0.0","MD5":"a","installName":"R","Ed25519":{}})", "1.0.0.9",
       kAppUpdateUnknown, nullptr},
      {"not JSON", "<html>503</html>", "1.0.0.9", kAppUpdateUnknown, nullptr},
      // JsonCpp throws past its stack limit; the check must not end the program.
      {"nested past the limit", std::string(65, '[') + std::string(65, ']'), "1.0.0.9", kAppUpdateUnknown, nullptr},
      {"empty", "", "1.0.0.9", kAppUpdateUnknown, nullptr},
  };
  // Each case starts from an offer whose installName is a marker: a refused document must leave
  // the offer untouched, and an accepted one must fill installName and digest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppUpdateOffer offer;
    offer.installName = "untouched";
    EXPECT_EQ(ReadAppVersionDocument(c.document, c.program, offer), c.result);
    if (c.result == kAppUpdateOffered) {
      EXPECT_NE(offer.installName, "untouched");
      EXPECT_FALSE(offer.digest.empty());
      EXPECT_EQ(offer.content, c.content);
    } else {
      EXPECT_EQ(offer.installName, "untouched");
    }
  }
}

// The optional SHA256 and Ed25519 members are copied when present and set back to empty by a later
// document that lacks them, even on the same offer object.
TEST(AppVersionDocument, CarriesThePublishedSha256AndSignature) {
  AppUpdateOffer offer;
  const std::string sha(64, 'A');
  const std::string signature = std::string(86, 'B') + "==";
  ASSERT_EQ(ReadAppVersionDocument(R"({"newVersion":"2.0.0.0","MD5":"a","installName":"R","SHA256":")" + sha +
                                       R"(","Ed25519":")" + signature + "\"}",
                                   "1.0.0.0", offer),
            kAppUpdateOffered);
  EXPECT_EQ(offer.sha256, sha);
  EXPECT_EQ(offer.signature, signature);
  ASSERT_EQ(ReadAppVersionDocument(Document("2.0.0.0"), "1.0.0.0", offer), kAppUpdateOffered);
  EXPECT_EQ(offer.sha256, "");
  EXPECT_EQ(offer.signature, "");
}

TEST(AppVersionDocument, PacksFourParts) {
  int packed = -7;
  EXPECT_TRUE(PackAppVersionText("1.2.3.4", packed));
  EXPECT_EQ(packed, 0x01020304);
  EXPECT_TRUE(PackAppVersionText("...", packed));
  EXPECT_EQ(packed, 0);
  packed = -7;
  for (const char* text : {"1.2.3", "1.2.3.4.5", ""}) EXPECT_FALSE(PackAppVersionText(text, packed)) << text;
  EXPECT_EQ(packed, -7);
}

class AppUpdateCheckTest : public ::testing::Test {
 protected:
  // Points the cloud settings at the shared simulator, clears its cloud state, and records every
  // HUD notice under mutex_.
  void SetUp() override {
    ASSERT_NE(g_sim, nullptr);
    ASSERT_TRUE(g_sim->Running()) << g_sim->Error();
    SetCloudSettings(CloudSettingsFor(*g_sim));
    ASSERT_FALSE(g_sim->Control("/control/cloud/clear").empty());
    cloud_ = std::make_unique<CloudTools>();
    owner_ = std::make_unique<QWidget>();
    SetHudService([this](const HudRequest& r) {
      std::lock_guard<std::mutex> lock(mutex_);
      notices_.push_back(r);
    });
  }
  // Removes the HUD hook, ends the cloud tools (which waits for running checks), and clears the
  // simulator's cloud state for the next test.
  void TearDown() override {
    SetHudService({});
    cloud_.reset();
    owner_.reset();
    g_sim->Control("/control/cloud/clear");
  }

  // The simulator serves text as given at the version document's path, so malformed documents can
  // be published too.
  void Publish(const std::string& text) {
    Json::Value doc;
    doc["path"] = kAppVersionPath;
    doc["text"] = text;
    ASSERT_FALSE(g_sim->Control("/control/cloud/document", doc).empty());
  }

  // Stands in for the user: ask checks the owner and caption, records the question and answers
  // with answerOk; runUpgrade only records each offer it is handed.
  AppUpdateEnv Env(bool answerOk = true) {
    AppUpdateEnv env;
    env.cloud = cloud_.get();
    env.ask = [this, answerOk](QWidget* owner, const QString& caption, const QString& text) {
      EXPECT_EQ(owner, owner_.get());
      EXPECT_EQ(caption.toStdString(), LoadText(TextId::kUpdateHints));
      questions_.push_back(text);
      return answerOk;
    };
    env.runUpgrade = [this](QWidget* owner, const AppUpdateOffer& offer) {
      EXPECT_EQ(owner, owner_.get());
      upgrades_.push_back(offer);
    };
    return env;
  }

  // Runs one check and waits until its result was handled: a notice, a
  // question, or (silent, nothing to say) the check thread's end, seen
  // through a second check that reports.
  void RunCheck(int silent, AppUpdateEnv env) {
    bool handled = false;
    auto ask = env.ask;
    // handled is captured by reference; it stays valid because a non-silent check is waited for
    // before RunCheck returns.
    env.ask = [&handled, ask](QWidget* o, const QString& c, const QString& t) {
      handled = true;
      return ask(o, c, t);
    };
    const size_t before = Notices().size();
    AppUpdateThread(owner_.get(), silent, std::move(env));
    if (!silent) {
      // Waits while processing events, because the question and the notice are delivered on this
      // user-interface thread.
      ASSERT_TRUE(test_support::WaitUntilWithEvents([&] { return handled || Notices().size() > before; }));
      return;
    }
    // Silent checks of -1 and 0 show nothing: wait for them by the cloud
    // tools' end, which waits for every check, then let the hand-over run.
    cloud_.reset();
    // Twenty rounds of event processing let queued hand-overs run, since a silent check that shows
    // nothing leaves no sign to wait for.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // A new CloudTools replaces the one just destroyed, so later checks in the same test have one.
    cloud_ = std::make_unique<CloudTools>();
  }

  // Returns a copy taken under the lock, so the caller can inspect it while notices may still
  // arrive.
  std::vector<HudRequest> Notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }

  std::unique_ptr<CloudTools> cloud_;
  std::unique_ptr<QWidget> owner_;
  std::mutex mutex_;  // guards notices_
  std::vector<HudRequest> notices_;
  std::vector<QString> questions_;
  std::vector<AppUpdateOffer> upgrades_;
};

// What each document leads to, asked by the user and automatically.
TEST_F(AppUpdateCheckTest, NoticesAndQuestionForEachDocument) {
  // Publishing the program's own version gives the "current" cases.
  const std::string own = GetFileVersionText();
  struct Case {
    const char* name;
    std::string document;
    int silent;
    int notice;  // text id of the one HUD notice; 0: none
    bool asks;
  } cases[] = {
      {"newer, asked for", Document("127.255.255.255"), 0, 0, true},
      {"newer, automatic", Document("127.255.255.255"), 1, 0, true},
      {"current, asked for", Document(own.c_str()), 0, TextId::kIsLatestVersion, false},
      {"current, automatic", Document(own.c_str()), 1, 0, false},
      {"three parts, asked for", Document("9.9.9"), 0, TextId::kLatestVersionFailed, false},
      {"three parts, automatic", Document("9.9.9"), 1, 0, false},
      {"not JSON, asked for", "garbage", 0, TextId::kLatestVersionFailed, false},
  };
  // A notice appears only for checks the user asked for (silent 0). An offer asks in both modes,
  // and every question is answered OK, so each question leads to exactly one upgrade.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Publish(c.document);
    notices_.clear();
    questions_.clear();
    upgrades_.clear();
    RunCheck(c.silent, Env());
    const std::vector<HudRequest> shown = Notices();
    if (c.notice) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, LoadText(c.notice));
      // Every notice in these cases is expected to last 3000 ms.
      EXPECT_EQ(shown[0].durationMs, 3000);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(questions_.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(upgrades_.size(), c.asks ? 1u : 0u);
  }
}

TEST_F(AppUpdateCheckTest, OkHandsTheOfferToTheUpgradeAndCancelDoesNot) {
  // A first part of 127 keeps the packed version positive, so it is newer than the program's own
  // version and an offer is made.
  Publish(Document("127.0.0.1", "D41D8CD98F00B204E9800998ECF8427E", "Line one\nLine two", "RavikSetup-127"));
  RunCheck(0, Env(true));
  ASSERT_EQ(questions_.size(), 1u);
  // The question is the changes heading, a separator, a line feed, the changes as published, a
  // blank line and the download question.
  EXPECT_EQ(questions_[0].toStdString(), LoadText(TextId::kUpdateContent) + "\xEF\xBC\x9A\nLine one\nLine two\n\n" +
                                             LoadText(TextId::kAskDownloadLatest));
  ASSERT_EQ(upgrades_.size(), 1u);
  EXPECT_EQ(upgrades_[0].installName, "RavikSetup-127");
  EXPECT_EQ(upgrades_[0].digest, "D41D8CD98F00B204E9800998ECF8427E");

  // Cancel still asks, so there are now two questions, but no second offer reaches runUpgrade.
  RunCheck(0, Env(false));
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_EQ(upgrades_.size(), 1u);
}

TEST_F(AppUpdateCheckTest, AnUnreachableServiceIsAFailure) {
  Json::Value fault;
  fault["path"] = "*";
  fault["kind"] = "status";
  fault["status"] = 503;
  // Every path answers with status 503, so the fetch fails, and a check the user asked for shows
  // the failure notice and asks nothing.
  g_sim->Control("/control/cloud/fault", fault);
  RunCheck(0, Env());
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Notices()[0].text, LoadText(TextId::kLatestVersionFailed));
  EXPECT_TRUE(questions_.empty());
}

// A result that arrives after its owner window went changes nothing.
TEST_F(AppUpdateCheckTest, AResultForAClosedOwnerIsDropped) {
  Publish(Document("127.255.255.255"));
  // The owner is destroyed while the check may still run. Destroying cloud_ then waits for the
  // check, and the events processed afterwards would deliver any result that is left.
  AppUpdateThread(owner_.get(), 0, Env());
  owner_.reset();
  cloud_.reset();  // waits for the check
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(Notices().empty());
}

// Without a test's stand-in the question is a real message box with OK and
// Cancel over the owner.
TEST_F(AppUpdateCheckTest, TheQuestionIsAMessageBoxWithOkAndCancel) {
  Publish(Document("127.255.255.255", "abc", "Big news"));
  AppUpdateEnv env = Env();
  // With ask null the check shows a real modal box. The timer looks for it every 20 ms as the
  // active modal widget, records its text, checks its title and buttons, and clicks OK.
  env.ask = nullptr;
  std::optional<QString> boxText;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    boxText = box->text();
    EXPECT_EQ(box->windowTitle().toStdString(), LoadText(TextId::kUpdateHints));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(20);
  AppUpdateThread(owner_.get(), 0, std::move(env));
  // runUpgrade is reached only after the box was answered with OK, so its offer proves the click
  // went through.
  ASSERT_TRUE(test_support::WaitUntilWithEvents([&] { return !upgrades_.empty(); }));
  ASSERT_TRUE(boxText.has_value());
  // The box text must carry the published changes.
  EXPECT_TRUE(boxText->contains(QStringLiteral("Big news")));
}

}  // namespace
