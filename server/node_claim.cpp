/*
 * Gives a call its own node: a private folder under the door directory, a lock that marks the node
 * as taken, and the two text files that describe the call. ClaimNode comes first, because
 * WriteNodeFiles writes into the folder recorded in the claim; ReleaseNode ends this process's
 * hold.
 */
#include "server/node_claim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_file.h"

namespace {

constexpr mode_t kFolderMode = 0700;

// A folder of the server's user that nobody else may enter (an existing
// one is made so); never a link.
bool PrivateFolder(const std::string& path, std::string& problem) {
  if (mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    problem = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  // lstat does not follow a link, so a link to a folder fails S_ISDIR here, where stat would let
  // it pass.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = path + " is not a folder";
    return false;
  }
  if (st.st_uid == geteuid() && (st.st_mode & 0077) != 0) chmod(path.c_str(), kFolderMode);
  return true;
}

}  // namespace

bool ClaimNode(const std::string& door, int node, NodeClaim& claim, std::string& problem) {
  problem.clear();
  const std::string nodes = door + "/nodes";
  const std::string dir = nodes + "/" + std::to_string(node);
  // The parent goes first, since mkdir makes one level only.
  if (!PrivateFolder(nodes, problem) || !PrivateFolder(dir, problem)) return false;
  const std::string lockPath = dir + "/NODE.LCK";
  const int fd = OpenRegularFile(lockPath, O_RDWR, true, false, 0600);
  if (fd < 0) {
    problem = "cannot open " + lockPath + ": " + std::strerror(-fd);
    return false;
  }
  // Zeroed start and length cover the whole file, and an open file description lock needs l_pid to
  // be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result;
  do result = fcntl(fd, F_OFD_SETLK, &lock);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    // These two mean that another holder has the lock: `problem` stays empty, which is how the
    // caller tells a busy node from a failure.
    if (errno != EAGAIN && errno != EACCES) {
      problem = "cannot lock " + lockPath + ": " + std::strerror(errno);
    }
    close(fd);
    return false;
  }
  claim = {node, fd, dir};
  return true;
}

void ReleaseNode(NodeClaim& claim) {
  // The lock goes when the last copy of the descriptor is closed, so a door that inherited one
  // still holds the node.
  if (claim.lockFd >= 0) close(claim.lockFd);
  claim.lockFd = -1;
}

std::string CallerName(const std::string& name, const std::string& tag) {
  std::string cleaned = name;
  for (char& c : cleaned) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7f && byte <= 0x9f)) c = ' ';
  }
  // Room left for the name after "@" and the tag: a 3-byte tag leaves 25 - 3 - 1 = 21.
  const size_t room = kCallerNameWidth > tag.size() + 1 ? kCallerNameWidth - tag.size() - 1 : 0;
  const size_t first = cleaned.find_first_not_of(' ');
  // Leading blanks go before the cut so they use up no room; trailing ones go after it, since the
  // cut may end on a blank.
  cleaned = first == std::string::npos ? "" : cleaned.substr(first, room);
  while (!cleaned.empty() && cleaned.back() == ' ') cleaned.pop_back();
  return cleaned + "@" + tag;
}

std::string WriteNodeFiles(const NodeClaim& claim, const CallFiles& call, std::string& problem) {
  const std::string drop = claim.dir + "/DOOR32.SYS";
  std::string config = claim.dir + "/NODE.CFG";
  // DOOR32.SYS: line type (2, telnet: a socket), the handle, the speed, the
  // board's software, the user's record, real name and alias, level,
  // minutes left, emulation (1, ANSI) and node.
  const std::string dropText = "2\r\n" + std::to_string(call.handle) + "\r\n" + call.speed +
                               "\r\nZelk Vondo server\r\n0\r\n" + call.caller + "\r\n" +
                               call.caller + "\r\n10\r\n" + std::to_string(call.minutes) +
                               "\r\n1\r\n" + std::to_string(claim.node) + "\r\n";
  const std::string configText = drop + "\r\n" + call.board + "\r\nZelk Vondo\r\nServer\r\n";
  // The drop file is written first, because the configuration's first line names it.
  for (const auto& [path, text] : {std::pair{drop, dropText}, std::pair{config, configText}}) {
    if (const int err = ReplaceFile(path, text); err != 0) {
      problem = "cannot write " + path + ": " + std::strerror(err);
      return "";
    }
  }
  return config;
}
