/*
 * Tests file replacement, bounded reading and the removal of leftover files on a real directory
 * tree under /tmp. Each test builds a Scratch, plants files, links or FIFOs in its door directory,
 * makes the call, and inspects the result with Lstat, Read and Names. Success is 0, and the
 * failures checked by value are errno codes. Ownership cases need root, which can give files to a
 * second user and run the writer as that user through RunAs; without root they are skipped or
 * reduced.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/attacker.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory of its own, with a second one beside it standing for
// the rest of the machine (where a planted link points).
class Scratch {
 public:
  Scratch() {
    // mkdtemp writes the chosen name into its argument, so this has to be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/zv-safe-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directory(dir());
    fs::create_directory(elsewhere());
    // mkdtemp creates the directory for its owner alone; the second user has to pass through it to
    // reach the files below.
    chmod(root_.c_str(), 0755);
  }
  ~Scratch() {
    std::error_code ec;
    // A test may have taken write permission off the directory, which would stop its files from
    // being deleted. The error_code forms keep the destructor from throwing.
    fs::permissions(dir(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  std::string dir() const { return root_ + "/door"; }
  std::string elsewhere() const { return root_ + "/etc"; }
  std::string In(const std::string& name) const { return dir() + "/" + name; }

 private:
  std::string root_;
};

void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  // The mode is set afterwards because the umask cuts down the one given at creation. The
  // temporary stream is closed by then, so the bytes are already in the file.
  chmod(path.c_str(), mode);
}

// Follows links, and gives an empty string for a file that cannot be opened, so a missing file and
// an empty one look alike here.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Describes the link itself and not its target. If the call fails the result stays zeroed, and
// tests such as S_ISREG are then false.
struct stat Lstat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// Names starting with a dot are included, so a temporary file left behind shows up in the
// comparison.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

TEST(SafeFile, ReplaceNeverGoesThroughWhatIsPlantedAtTheName) {
  // Another user's link is refused and both it and its target stay; a FIFO
  // is replaced by a plain file.
  struct Case {
    const char* name;
    void (*plant)(const Scratch&);
    bool link;
  };
  const Case cases[] = {
      {"a link to a file elsewhere",
       [](const Scratch& s) { symlink((s.elsewhere() + "/secret").c_str(), s.In("OUT").c_str()); },
       true},
      {"a link to a file not yet there",
       [](const Scratch& s) { symlink((s.elsewhere() + "/new").c_str(), s.In("OUT").c_str()); },
       true},
      {"a FIFO", [](const Scratch& s) { mkfifo(s.In("OUT").c_str(), 0666); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link && !RunningAsRoot()) continue;  // a link of another user's needs root to make
    Scratch s;
    Write(s.elsewhere() + "/secret", "root only\n", 0600);
    c.plant(s);
    if (c.link) {
      const LocalUser other = Attacker();
      // lchown changes the owner of the link; chown would follow it to the target.
      ASSERT_EQ(lchown(s.In("OUT").c_str(), other.uid, other.gid), 0);
      // BeginReplace is called directly because the reason for the refusal is reported in the
      // Replacement.
      Replacement r;
      EXPECT_EQ(BeginReplace(s.In("OUT"), r), ELOOP);
      EXPECT_EQ(r.refusal, "a link owned by user zvattacker");
      EXPECT_TRUE(S_ISLNK(Lstat(s.In("OUT")).st_mode));
    } else {
      // Opening a FIFO for writing can block until a reader appears, so code that wrote through
      // the name could hang here.
      ASSERT_EQ(ReplaceFile(s.In("OUT"), "new bytes"), 0);
      EXPECT_TRUE(S_ISREG(Lstat(s.In("OUT")).st_mode));
      EXPECT_EQ(Read(s.In("OUT")), "new bytes");
    }
    EXPECT_EQ(Read(s.elsewhere() + "/secret"), "root only\n");
    EXPECT_FALSE(fs::exists(s.elsewhere() + "/new"));
    EXPECT_EQ(Names(s.dir()), std::set<std::string>{"OUT"}) << "no replacement file left";
  }
}

// A link of the writer's own (or root's) leads to the file to write: that
// file is replaced, keeping its owner and mode, and the link stays a link.
TEST(SafeFile, ATrustedLinkIsFollowedToItsFile) {
  Scratch s;
  Write(s.elsewhere() + "/board", "old\n", 0640);
  // The link belongs to the user running the test, who is also the writer, so it is followed.
  symlink((s.elsewhere() + "/board").c_str(), s.In("DOOR.SYS").c_str());
  ASSERT_EQ(ReplaceFile(s.In("DOOR.SYS"), "new\n"), 0);
  EXPECT_TRUE(S_ISLNK(Lstat(s.In("DOOR.SYS")).st_mode));
  EXPECT_EQ(Read(s.elsewhere() + "/board"), "new\n");
  EXPECT_EQ(Lstat(s.elsewhere() + "/board").st_mode & 0777, 0640u);
  // A link to nothing names no file to give back.
  symlink((s.elsewhere() + "/none").c_str(), s.In("GONE").c_str());
  Replacement r;
  // A missing plain name is different: the permissions test below creates FRESH that way.
  EXPECT_EQ(BeginReplace(s.In("GONE"), r), ENOENT);
  EXPECT_FALSE(fs::exists(s.elsewhere() + "/none"));
}

TEST(SafeFile, NamesPlantedAheadAreNeitherUsedNorFollowed) {
  Scratch s;
  Write(s.elsewhere() + "/secret", "root only\n", 0600);
  Write(s.In("LIST"), "old\n");
  // Every name the old scheme would have picked for this process.
  std::set<std::string> planted;
  // The names are built from the process id and a counter, so a writer using that pattern would
  // run into one of these links.
  for (int n = 0; n < 20; ++n) {
    const std::string name = ".LIST.zv" + std::to_string(getpid()) + "-" + std::to_string(n) + "~";
    symlink((s.elsewhere() + "/secret").c_str(), s.In(name).c_str());
    planted.insert(name);
  }
  // Several replacements in one process make it choose a temporary name more than once.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ReplaceFile(s.In("LIST"), "new\n"), 0);
  EXPECT_EQ(Read(s.elsewhere() + "/secret"), "root only\n");
  EXPECT_EQ(Read(s.In("LIST")), "new\n");
  std::set<std::string> expected = planted;
  expected.insert("LIST");
  // The planted links must all still be there, and no temporary file may have been added.
  EXPECT_EQ(Names(s.dir()), expected);
}

TEST(SafeFile, ReplacementKeepsPermissionsButNoSpecialBits) {
  struct Case {
    mode_t before;
    mode_t after;
  };
  // The last three cases carry the setuid, setgid and sticky bits; only the lower nine bits
  // survive, so 04755 becomes 0755.
  const Case cases[] = {{0640, 0640},  {0600, 0600},  {0666, 0666},
                        {04755, 0755}, {02775, 0775}, {01777, 0777}};
  for (const Case& c : cases) {
    // The trace shows the mode in decimal: 0640 appears as 416.
    SCOPED_TRACE(std::to_string(c.before));
    Scratch s;
    Write(s.In("F"), "old");
    chmod(s.In("F").c_str(), c.before);
    ASSERT_EQ(ReplaceFile(s.In("F"), "new"), 0);
    EXPECT_EQ(Lstat(s.In("F")).st_mode & 07777, c.after);
  }
  Scratch s;
  // The umask belongs to the whole process, so the previous value is put back after the call. With
  // 027, a new file gets 0666 & ~027 = 0640.
  const mode_t mask = umask(027);
  ASSERT_EQ(ReplaceFile(s.In("FRESH"), "x"), 0);
  umask(mask);
  EXPECT_EQ(Lstat(s.In("FRESH")).st_mode & 07777, 0640u) << "a new file takes the umask";
}

TEST(SafeFile, TheBoardKeepsItsFileAsRootRewritesIt) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs another owner";
  const LocalUser board = Attacker();
  Scratch s;
  Write(s.In("DOOR.SYS"), "old contents\n", 0660);
  ASSERT_EQ(chown(s.In("DOOR.SYS").c_str(), board.uid, board.gid), 0);
  // A file newly created by root would belong to root, so owner, group and mode all have to be
  // carried over to the replacement.
  ASSERT_EQ(ReplaceFile(s.In("DOOR.SYS"), "new\n"), 0);
  const struct stat st = Lstat(s.In("DOOR.SYS"));
  EXPECT_EQ(st.st_uid, board.uid);
  EXPECT_EQ(st.st_gid, board.gid);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(Read(s.In("DOOR.SYS")), "new\n");
}

// The door's user may write the file but not take it from its owner: the
// file itself is rewritten, so its owner, mode and inode stay.
TEST(SafeFile, RewrittenInPlaceWhenItCannotBeReplaced) {
  struct Case {
    const char* name;
    mode_t dirMode;
    std::string before;
    std::string after;
  };
  // The shorter text shows that the file is cut to its new length; otherwise the tail of the old
  // line would remain. In the last case the directory would accept a new file, but the writer
  // could not give it the old owner.
  const Case cases[] = {
      {"directory not writable, shorter contents", 0755, "a long old line\r\nand more\r\n",
       "new\r\n"},
      {"directory not writable, longer contents", 0755, "old\r\n", "a much longer new text\r\n"},
      {"directory writable, file of another owner", 0777, "old\r\n", "new\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    Write(s.In("DOOR.SYS"), c.before, 0666);
    const ino_t inode = Lstat(s.In("DOOR.SYS")).st_ino;
    const std::string path = s.In("DOOR.SYS");
    int err = -1;
    if (RunningAsRoot()) {
      chmod(s.dir().c_str(), c.dirMode);
      const std::string after = c.after;
      // RunAs reports only success or failure here, so the errno value is reduced to 0 or 1.
      err = RunAs(Attacker(), [&] { return ReplaceFile(path, after) == 0; }) ? 0 : 1;
    } else {
      if (c.dirMode == 0777) continue;  // needs a file of another owner
      // Without write permission on the directory no new file can be made in it, while the file
      // itself, with mode 0666, can still be written.
      chmod(s.dir().c_str(), 0555);
      err = ReplaceFile(path, c.after);
      chmod(s.dir().c_str(), 0755);
    }
    ASSERT_EQ(err, 0);
    const struct stat st = Lstat(path);
    // A file renamed into place would have a different inode, so an equal one shows the original
    // was rewritten.
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Read(path), c.after);
    EXPECT_EQ(Names(s.dir()), std::set<std::string>{"DOOR.SYS"});
  }
}

// Neither the owner nor the file itself is the door's to keep or write, but
// the directory takes a new file: the write-back still happens, as a file of
// the door's user with the old mode.
TEST(SafeFile, ReplacedAsTheWritersOwnWhenNothingElseCanBeWritten) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs a file of another owner";
  Scratch s;
  Write(s.In("DOOR.SYS"), "old\r\n", 0644);
  // With 0777 and no sticky bit, any user may create a file here and rename it over another's. The
  // file's own 0644 keeps the second user from writing to it directly.
  chmod(s.dir().c_str(), 0777);
  const std::string path = s.In("DOOR.SYS");
  const LocalUser writer = Attacker();
  EXPECT_TRUE(RunAs(writer, [&] { return ReplaceFile(path, "new\r\n") == 0; }));
  const struct stat st = Lstat(path);
  EXPECT_EQ(st.st_uid, writer.uid);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(Read(path), "new\r\n");
  EXPECT_EQ(Names(s.dir()), std::set<std::string>{"DOOR.SYS"});
}

TEST(SafeFile, InPlaceNeverFollowsALink) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs a directory the writer may not write";
  Scratch s;
  // The target is writable by everyone, so its permissions would not stop a write; only refusing
  // the link keeps its contents.
  Write(s.elsewhere() + "/target", "theirs\n", 0666);
  symlink((s.elsewhere() + "/target").c_str(), s.In("DOOR.SYS").c_str());
  // Neither the writer's nor root's: a third user's link.
  ASSERT_EQ(lchown(s.In("DOOR.SYS").c_str(), 65534, 65534), 0);
  // The directory belongs to root, so the second user cannot put a new file in it, and writing in
  // place is the only way left to try.
  chmod(s.dir().c_str(), 0755);
  const std::string path = s.In("DOOR.SYS");
  EXPECT_FALSE(RunAs(Attacker(), [&] { return ReplaceFile(path, "mine\n") == 0; }));
  EXPECT_EQ(Read(s.elsewhere() + "/target"), "theirs\n");
}

TEST(SafeFile, ReadsOnlyRegularFilesAndOnlySoMuch) {
  Scratch s;
  Write(s.In("PLAIN"), "twelve bytes");
  mkfifo(s.In("FIFO").c_str(), 0666);
  symlink(s.In("PLAIN").c_str(), s.In("LINK").c_str());
  {
    // A sparse gigabyte: the read must stop at its bound, not allocate it.
    const int fd = open(s.In("HUGE").c_str(), O_WRONLY | O_CREAT, 0644);
    // Extends the length without writing any data, so the file takes up almost no disk space.
    ASSERT_EQ(ftruncate(fd, 1L << 30), 0);
    close(fd);
  }
  struct Case {
    const char* name;
    std::string path;
    bool follow;
    int err;
    size_t size;
  };
  // A file longer than the bound is no error: the first 4096 bytes are returned with 0. Each
  // failing case must leave the output empty. The FIFO and the device have to be refused by type,
  // since one could block for want of a writer and the other never ends.
  const Case cases[] = {
      {"a regular file", s.In("PLAIN"), false, 0, 12},
      {"a FIFO with no writer", s.In("FIFO"), true, ENODEV, 0},
      {"a device", "/dev/zero", true, ENODEV, 0},
      {"a directory", s.dir(), true, EISDIR, 0},
      {"a sparse gigabyte", s.In("HUGE"), true, 0, 4096},
      {"a link, followed", s.In("LINK"), true, 0, 12},
      {"a link, not followed", s.In("LINK"), false, ELOOP, 0},
      {"nothing there", s.In("NONE"), true, ENOENT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(ReadRegularFile(c.path, 4096, out, c.follow), c.err) << std::strerror(c.err);
    EXPECT_EQ(out.size(), c.size);
  }
}

TEST(SafeFile, LeftoversOfKilledWritersAreRemovedAndNothingElse) {
  Scratch s;
  Write(s.elsewhere() + "/secret", "root only\n", 0600);
  // A leftover is a dot, the target's name, ".zv", at least one more character and a closing "~".
  // Each kept name lacks one of these or belongs to another target.
  const std::string removed[] = {".ZELKVON.BUL.zv1234-5~", ".ZELKVON.BUL.zv0123456789abcdef~"};
  const std::string kept[] = {"ZELKVON.BUL", ".ZELKVON.BLT.zv1~", ".ZELKVON.BUL.zv",
                              ".ZELKVON.BUL~", "ZELKVON.BUL.zv1~"};
  for (const std::string& name : removed) Write(s.In(name), "partial");
  for (const std::string& name : kept) Write(s.In(name), "keep");
  // This link's name matches the pattern too, so the link is removed, while the file it points to
  // has to stay.
  symlink((s.elsewhere() + "/secret").c_str(), s.In(".ZELKVON.BUL.zvlink~").c_str());
  // Takes the paths of the files being replaced; the leftovers are looked for beside them.
  RemoveLeftoverReplacements({s.In("ZELKVON.BUL")});
  EXPECT_EQ(Names(s.dir()), std::set<std::string>(std::begin(kept), std::end(kept)));
  EXPECT_EQ(Read(s.elsewhere() + "/secret"), "root only\n");
}
