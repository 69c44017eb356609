// make install, make uninstall and make deb as a sysop runs them, on a build
// of the door alone: neither GoogleTest nor libvterm may be looked for. One
// build serves the three, so the door is compiled once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class Packaging : public ::testing::Test {
 protected:
  // make TARGET in the source tree with the door's build and its install
  // in this test's scratch directory.
  CommandRun Make(const std::string& target, const std::vector<std::string>& variables = {}) {
    Invocation make;
    make.argv = {"/usr/bin/env", "make", "--no-print-directory", "-C", ZELKVON_SOURCE_DIR, target,
                 "JOBS=4", "DOORBUILD=" + Build(), "DEBBUILD=" + Build(), "PREFIX=" + Door(),
                 // What the tests' own build uses, and proof that the door's
                 // build looks for none of the tests' libraries.
                 std::string("CMAKEFLAGS=-DCMAKE_CXX_COMPILER=") + ZELKVON_CXX_COMPILER +
                     " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
                     " -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON"};
    for (const std::string& variable : variables) make.argv.push_back(variable);
    make.timeoutSeconds = 500;
    return RunCommand(make);
  }
  std::string Build() const { return scratch_.Path("build"); }
  std::string Door() const { return scratch_.Path("door"); }
  std::string InDoor(const std::string& name) const { return Door() + "/" + name; }

  ScratchDir scratch_;
};

TEST_F(Packaging, InstallUninstallAndDebFromABuildWithoutTheTestsLibraries) {
  // Installed for the board's user: the door directory is that user's.
  const bool root = geteuid() == 0;
  const CommandRun install = Make(
      "install", root ? std::vector<std::string>{"DOORUSER=nobody"} : std::vector<std::string>{});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* name : {"zelkvon", "zelkvon.sh", "zelkvon.ini", "NODE1.CFG", "ZELKVON.ANS",
                           "ZELKVON.ASC", "INST.ANS", "INST.ASC", ".zelkvon-installed"}) {
    EXPECT_TRUE(fs::exists(InDoor(name))) << name;
  }
  Invocation version;
  version.argv = {InDoor("zelkvon"), "--version"};
  EXPECT_EQ(RunCommand(version).out, "Zelk Vondo v1.0\n");
  struct stat st {};
  ASSERT_EQ(stat(Door().c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u) << "DOORUSER=nobody did not own the door directory";
  }
  EXPECT_FALSE(fs::exists(Build() + "/tests")) << "the door's build made the tests";

  // Uninstall takes what install put there and left alone; the sysop's
  // change and the door's own data stay, and so does their directory.
  std::ofstream(InDoor("NODE1.CFG"), std::ios::trunc) << "/bbs/node1/DOOR.SYS\r\nMy Board\r\n";
  std::ofstream(InDoor("ZELKVON.BUL")) << "ZELKVON.BLT\r\n";
  const CommandRun uninstall = Make("uninstall");
  ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Door())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"NODE1.CFG", "ZELKVON.BUL"}));
  EXPECT_NE((uninstall.out + uninstall.err).find("kept your changed " + InDoor("NODE1.CFG")),
            std::string::npos)
      << uninstall.out << uninstall.err;
  // Installed and removed untouched, nothing is left, not even the directory.
  fs::remove_all(Door());
  ASSERT_EQ(Make("install").status, 0);
  ASSERT_EQ(Make("uninstall").status, 0);
  EXPECT_FALSE(fs::exists(Door()));

  // The package from the same build.
  const CommandRun deb = Make("deb");
  ASSERT_EQ(deb.status, 0) << deb.out << deb.err;
  const std::string package = Build() + "/zelkvon_1.0_amd64.deb";
  ASSERT_TRUE(fs::exists(package)) << deb.out;
  Invocation unpack;
  unpack.argv = {"/usr/bin/env", "dpkg-deb", "-x", package, scratch_.Path("root")};
  ASSERT_EQ(RunCommand(unpack).status, 0);
  for (const char* name :
       {"usr/share/zelkvon/door/zelkvon.sh", "usr/share/zelkvon/door/zelkvon.ini",
        "usr/share/zelkvon/door/NODE1.CFG", "usr/share/zelkvon/door/ZELKVON.ANS",
        "usr/share/zelkvon/inetd.conf", "usr/share/zelkvon/xinetd.zelkvon",
        "usr/share/zelkvon/zelkvon.socket", "usr/share/zelkvon/zelkvon@.service",
        "usr/share/doc/zelkvon/copyright"}) {
    EXPECT_TRUE(fs::exists(scratch_.Path("root/") + name)) << name;
  }
  version.argv = {scratch_.Path("root/usr/bin/zelkvon"), "--version"};
  EXPECT_EQ(RunCommand(version).out, "Zelk Vondo v1.0\n");

  Invocation man;
  man.argv = {"/usr/bin/env", "man", "-l", scratch_.Path("root/usr/share/man/man1/zelkvon.1.gz")};
  man.env = {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80", "LANG=C"};
  const CommandRun page = RunCommand(man);
  EXPECT_EQ(page.status, 0) << page.err;
  for (const char* part :
       {"ZELKVON(1)", "SYNOPSIS", "SETTINGS", "FILES", "EXIT STATUS", "EXAMPLES", "zelkvon.ini",
        "ZELKVON.LOG", "JAMBIK.ERR", "--check", "--reset-scores", "--console"}) {
    EXPECT_NE(page.out.find(part), std::string::npos) << part << "\n" << page.out;
  }
  // Every setting, by its key and by its variable.
  for (const char* setting : {"com1", "charset", "output", "telnet", "ZELKVON_COM1",
                              "ZELKVON_CHARSET", "ZELKVON_OUTPUT", "ZELKVON_TELNET"}) {
    EXPECT_NE(page.out.find(setting), std::string::npos) << setting;
  }

  // lintian finds no error in it.
  Invocation lintian;
  lintian.argv = {"/usr/bin/env", "lintian", "--no-tag-display-limit", package};
  lintian.timeoutSeconds = 300;
  const CommandRun checked = RunCommand(lintian);
  EXPECT_EQ(checked.out.find("E: "), std::string::npos) << checked.out << checked.err;
  EXPECT_EQ(checked.err.find("E: "), std::string::npos) << checked.err;
}

}  // namespace
