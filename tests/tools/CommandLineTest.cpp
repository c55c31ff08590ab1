// Every program answers --help and --version and refuses what it does not
// know, without creating or changing a file: each run gets an empty working
// folder and an empty home (HOME and every XDG folder inside it), and both
// must still be empty afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/Versions.h"

namespace {

// The reply a case expects; it decides which checks run on the exit code and the output.
enum class Answer { Help, Version, Refusal };

struct Case {
  // Read with getenv; the test asserts the variable is set for every case.
  const char* binaryVariable;  // environment variable holding the program's path
  const char* versionName;     // what --version names
  QStringList arguments;
  Answer answer;
};

struct Finished {
  // Stays -1 when the program timed out or did not exit normally.
  int exitCode = -1;
  std::string out, err;
};

// Runs program with HOME, every XDG folder and the runtime folder inside home, so any file it
// writes lands in home or workDir, where the test looks. It waits up to 60 s; on a timeout it
// kills the program and returns exitCode -1 with empty output.
Finished RunTool(const QString& program, const QStringList& arguments, const QString& workDir, const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home);
  // Each XDG variable names a subfolder of home that does not exist yet, so a program that creates
  // one leaves home non-empty and fails the test.
  for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"})
    environment.insert(folder, home + "/" + folder);
  environment.insert("XDG_RUNTIME_DIR", home);
  // The offscreen platform lets the GUI program start without a display.
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // Removed so that values of these variables in the runner's environment do not reach the
  // programs.
  for (const char* variable : {"RAVIK_LOG_STDERR", "RAVIK_CAM_PASSWORD"}) environment.remove(variable);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(workDir);
  process.start(program, arguments);
  Finished result;
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

QStringList Entries(const QString& folder) {
  // Hidden and system entries are listed too, so a dot file or folder counts as a change; . and ..
  // are left out.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ToolCommandLine, HelpVersionAndRefusalTouchNoFile) {
  const std::vector<Case> cases = {
      {"RAVIK_BINARY", "Ravik", {"--help"}, Answer::Help},
      {"RAVIK_BINARY", "Ravik", {"--version"}, Answer::Version},
      {"RAVIK_BINARY", "Ravik", {"--bogus"}, Answer::Refusal},
      {"RAVIK_BINARY", "Ravik", {"stray"}, Answer::Refusal},
      // Qt's own options are not refused.
      {"RAVIK_BINARY", "Ravik", {"-platform", "offscreen", "-reverse", "--version"}, Answer::Version},
      {"RAVIK_BINARY", "Ravik", {"-style"}, Answer::Refusal},
      {"RAVIK_SIM_BIN", "ravik-sim", {"--help"}, Answer::Help},
      {"RAVIK_SIM_BIN", "ravik-sim", {"--version"}, Answer::Version},
      {"RAVIK_SIM_BIN", "ravik-sim", {"--bogus"}, Answer::Refusal},
      {"RAVIK_CAM_BIN", "ravik-cam", {"--help"}, Answer::Help},
      {"RAVIK_CAM_BIN", "ravik-cam", {"--version"}, Answer::Version},
      {"RAVIK_CAM_BIN", "ravik-cam", {"--bogus"}, Answer::Refusal},
      // An unknown option after a valid command must not start a session.
      {"RAVIK_CAM_BIN", "ravik-cam", {"--password", "x", "status", "RVKA-1", "--bogus"}, Answer::Refusal},
      {"RAVIK_GALLERY_BIN", "ravik-gallery", {"--help"}, Answer::Help},
      {"RAVIK_GALLERY_BIN", "ravik-gallery", {"--version"}, Answer::Version},
      {"RAVIK_GALLERY_BIN", "ravik-gallery", {"--bogus"}, Answer::Refusal},
      {"RAVIK_GALLERY_BIN", "ravik-gallery", {"one", "two"}, Answer::Refusal},
  };
  // Each case gets fresh empty folders, removed when the QTemporaryDir objects leave scope at the
  // end of the iteration.
  for (const Case& c : cases) {
    const char* program = std::getenv(c.binaryVariable);
    ASSERT_NE(program, nullptr) << c.binaryVariable;
    SCOPED_TRACE(std::string(c.versionName) + " " + c.arguments.join(' ').toStdString());
    QTemporaryDir workDir, home;
    ASSERT_TRUE(workDir.isValid() && home.isValid());
    const Finished run = RunTool(QString::fromLocal8Bit(program), c.arguments, workDir.path(), home.path());
    switch (c.answer) {
      case Answer::Help:
        EXPECT_EQ(run.exitCode, 0);
        // "sage: " matches both "Usage: " and "usage: ".
        EXPECT_TRUE(Has(run.out, "sage: ")) << run.out;
        EXPECT_TRUE(Has(run.out, "--version")) << run.out;
        EXPECT_EQ(run.err, "");
        break;
      case Answer::Version:
        EXPECT_EQ(run.exitCode, 0);
        // The whole stdout must be the case's name, a space, the shared file version text and one
        // line feed, with nothing on stderr.
        EXPECT_EQ(run.out, std::string(c.versionName) + " " + GetFileVersionText() + "\n");
        EXPECT_EQ(run.err, "");
        break;
      case Answer::Refusal:
        // A refusal exits with 2, prints nothing on stdout, and must name the case's last argument
        // together with the usage text on stderr.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Has(run.err, c.arguments.last().toStdString())) << run.err;
        EXPECT_TRUE(Has(run.err, "sage: ")) << run.err;
        break;
    }
    // Checked after every answer, refusals included, so no path may create a file before it exits.
    EXPECT_EQ(Entries(workDir.path()), QStringList()) << "working folder";
    EXPECT_EQ(Entries(home.path()), QStringList()) << "home folder";
  }
}

}  // namespace
