// `make install` lays out a door directory and never overwrites what the
// sysop changed there: a changed file is kept and the new one goes beside it.
// Root's install into a directory the board's user owns writes through no
// link that user put there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/attacker.h"
#include "tests/support/run_command.h"
#include "tests/support/text.h"

namespace fs = std::filesystem;

namespace {

void Spit(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// What each installed file is made from.
struct Shipped {
  const char* name;
  const char* source;  // under the source tree
};
const Shipped kShipped[] = {
    {"ZELKVON.ANS", "demo/door/ZELKVON.ANS"},
    {"ZELKVON.ASC", "demo/door/ZELKVON.ASC"},
    {"INST.ANS", "demo/door/INST.ANS"},
    {"INST.ASC", "demo/door/INST.ASC"},
    {"NODE1.CFG", "demo/door/ZELKVON.CFG.sample"},
    {"zelkvon.ini", "install/zelkvon.ini"},
    {"zelkvon.sh", "install/zelkvon.sh"},
};

void PrintTo(const Shipped& file, std::ostream* out) { *out << file.name; }

std::string Source(const char* relative) { return Slurp(fs::path(ZELKVON_SOURCE_DIR) / relative); }

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/zelkvon-install-XXXXXX";
    dir_ = mkdtemp(templ);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // One `cmake --install` of the build into the scratch door directory.
  CommandRun Install() {
    Invocation invocation;
    invocation.argv = {"/usr/bin/env", "cmake", "--install", ZELKVON_BUILD_DIR, "--prefix", dir_};
    CommandRun run = RunCommand(invocation);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return run;
  }
  fs::path At(const std::string& name) const { return fs::path(dir_) / name; }
  std::vector<std::string> NewFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.ends_with(".new")) found.push_back(name);
    }
    return found;
  }

  std::string dir_;
};

TEST_F(InstallTest, LaysOutTheDoorDirectory) {
  Install();
  EXPECT_TRUE(fs::exists(At("zelkvon")));
  for (const Shipped& file : kShipped) {
    EXPECT_EQ(Slurp(At(file.name)), Source(file.source)) << file.name;
  }
  struct stat st {};
  ASSERT_EQ(stat(At("zelkvon.sh").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the start script must be runnable";
  EXPECT_TRUE(NewFiles().empty());
}

// The installed start script runs the door in its own directory on the
// node's configuration, and hands the board the door's exit status.
TEST_F(InstallTest, StartScriptRunsTheNodesConfigurationInTheDoorDirectory) {
  Install();
  Spit(At("NODE1.CFG"), dir_ + "/node1/DOOR.SYS\r\nBoard\r\nSam\r\nSysop\r\n");
  Invocation script;
  script.argv = {At("zelkvon.sh").string(), "1"};
  script.dir = "/";
  const CommandRun run = RunCommand(script);
  EXPECT_EQ(run.status, 1) << run.err;
  // The path as the configuration wrote it, never the door's upper-case form.
  EXPECT_NE(run.err.find("zelkvon: cannot open drop file " + dir_ + "/node1/DOOR.SYS"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::exists(At("JAMBIK.ERR"))) << "the door did not run in its directory";
}

// Started with no node number, as a sysop trying it by hand would, the
// script says how it is meant to be run instead of starting a door on a
// configuration that is not there.
TEST_F(InstallTest, StartScriptWithoutANodeNumberPrintsItsUsage) {
  Install();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"one"}}) {
    Invocation script;
    script.argv = {At("zelkvon.sh").string()};
    script.argv.insert(script.argv.end(), args.begin(), args.end());
    const CommandRun run = RunCommand(script);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("usage: zelkvon.sh NODE\n", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(At("JAMBIK.ERR"))) << "a door ran";
}

// Each file a sysop may edit, changed between two installs.
class InstallKeepsChangeTest : public InstallTest, public ::testing::WithParamInterface<Shipped> {};

TEST_P(InstallKeepsChangeTest, SecondInstallKeepsTheChangedFile) {
  const Shipped& changed = GetParam();
  Install();
  const std::string mine = "the sysop's own " + std::string(changed.name) + "\r\n";
  Spit(At(changed.name), mine);

  const CommandRun second = Install();
  EXPECT_EQ(Slurp(At(changed.name)), mine);
  EXPECT_EQ(Slurp(At(std::string(changed.name) + ".new")), Source(changed.source));
  EXPECT_NE((second.out + second.err).find("kept your changed"), std::string::npos)
      << second.out << second.err;
  EXPECT_NE((second.out + second.err).find(std::string(changed.name) + ".new"), std::string::npos);
  EXPECT_EQ(NewFiles(), std::vector<std::string>{std::string(changed.name) + ".new"});
  for (const Shipped& file : kShipped) {
    if (file.name == changed.name) continue;
    EXPECT_EQ(Slurp(At(file.name)), Source(file.source)) << file.name;
  }

  // Still the sysop's on the install after that: the change is remembered,
  // not forgotten once a .new was written.
  fs::remove(At(std::string(changed.name) + ".new"));
  Install();
  EXPECT_EQ(Slurp(At(changed.name)), mine);
  EXPECT_TRUE(fs::exists(At(std::string(changed.name) + ".new")));
}

INSTANTIATE_TEST_SUITE_P(Files, InstallKeepsChangeTest, ::testing::ValuesIn(kShipped),
                         [](const auto& run) {
                           std::string name = run.param.name;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// A file the sysop left as a former install wrote it is the door's to
// update: the new version replaces it, with nothing beside it.
TEST_F(InstallTest, FileLeftAsInstalledTakesTheNewVersion) {
  Install();
  const std::string older = "an older door's rules\r\n";
  Spit(At("INST.ASC"), older);
  // The manifest as that older install would have left it.
  Invocation sum;
  sum.argv = {"/usr/bin/env", "sha256sum", At("INST.ASC").string()};
  const std::string olderSum = RunCommand(sum).out.substr(0, 64);
  std::string manifest = Slurp(At(".zelkvon-installed"));
  const size_t line = manifest.find("  INST.ASC\n");
  ASSERT_NE(line, std::string::npos) << manifest;
  manifest.replace(line - 64, 64, olderSum);
  Spit(At(".zelkvon-installed"), manifest);

  Install();
  EXPECT_EQ(Slurp(At("INST.ASC")), Source("demo/door/INST.ASC"));
  EXPECT_TRUE(NewFiles().empty());
}

// A door directory laid out before installs kept a manifest: a file that
// differs from the new one may be the sysop's, so it is kept.
TEST_F(InstallTest, DirectoryWithoutManifestKeepsDifferingFiles) {
  Spit(At("ZELKVON.ASC"), "a table drawn by the sysop\r\n");
  Install();
  EXPECT_EQ(Slurp(At("ZELKVON.ASC")), "a table drawn by the sysop\r\n");
  EXPECT_EQ(Slurp(At("ZELKVON.ASC.new")), Source("demo/door/ZELKVON.ASC"));
}

// The door directory belongs to the board's user, who plants a link to a
// file only root may write at every kind of name the install writes (the
// door, a display file it would update, a configuration it would create, a
// changed file's .new, the manifest) and a FIFO at another: root's install
// writes through none of them, reads none, says what it left alone, and
// installs the rest.
TEST_F(InstallTest, LinksAtTheNamesItWritesAreReportedAndLeftAlone) {
  char pattern[] = "/tmp/zv-rootonly-XXXXXX";
  const std::string secretDir = mkdtemp(pattern);
  const std::string secret = secretDir + "/SECRET";
  Spit(secret, "root's own\n");
  chmod(secret.c_str(), 0600);
  chmod(secretDir.c_str(), 0700);

  Install();
  Spit(At("INST.ASC"), "the sysop's own rules\r\n");  // so INST.ASC.new would be written
  const LocalUser board = Attacker();
  if (RunningAsRoot()) {
    ASSERT_EQ(chown(dir_.c_str(), board.uid, board.gid), 0);
  }
  const std::vector<std::string> linked = {"zelkvon", "ZELKVON.ANS", "NODE1.CFG", "INST.ASC.new",
                                           ".zelkvon-installed"};
  const auto plant = [&] {
    for (const std::string& name : linked) {
      unlink(At(name).c_str());
      if (symlink(secret.c_str(), At(name).c_str()) != 0) return false;
    }
    unlink(At("ZELKVON.ASC").c_str());
    return mkfifo(At("ZELKVON.ASC").c_str(), 0644) == 0;
  };
  if (RunningAsRoot()) {
    ASSERT_TRUE(RunAs(board, plant));
  } else {
    ASSERT_TRUE(plant());
  }

  const CommandRun run = Install();
  const std::string said = run.out + run.err;
  EXPECT_EQ(Slurp(secret), "root's own\n");
  for (const std::string& name : linked) {
    std::error_code ignored;
    EXPECT_TRUE(fs::is_symlink(At(name), ignored)) << name;
    EXPECT_EQ(fs::read_symlink(At(name), ignored), secret) << name;
    EXPECT_NE(said.find("left alone: " + At(name).string() + " is a link to " + secret),
              std::string::npos)
        << name << "\n"
        << said;
  }
  EXPECT_TRUE(fs::is_fifo(At("ZELKVON.ASC")));
  EXPECT_NE(said.find("left alone: " + At("ZELKVON.ASC").string() + " is not a regular file"),
            std::string::npos)
      << said;
  EXPECT_EQ(Slurp(At("INST.ASC")), "the sysop's own rules\r\n");
  EXPECT_EQ(Slurp(At("INST.ANS")), Source("demo/door/INST.ANS"));
  EXPECT_EQ(Slurp(At("zelkvon.sh")), Source("install/zelkvon.sh"));
  // Nothing of the install's own is left beside the names.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".zvinstall-"), std::string::npos)
        << entry.path();
  }
  std::error_code ignored;
  fs::remove_all(secretDir, ignored);
}

}  // namespace
