// What a user is told when a port will not open.

#include "platform/comm/Comm.h"
#include "platform/comm/OpenFailure.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace win;

namespace {

HANDLE openPort(const std::string &path) {
    // Opens the way the program opens a port: read and write, no sharing, overlapped.
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
}

constexpr uid_t nobody = 65534;

// How a port is set up for an opener who is refused: its owner, group and mode, and
// the opener's groups. As root the opener is nobody in a child (root opens anything);
// a user can only take the mode bits of their own port away.
struct Refusal {
    // Mode bits given to the port for the open.
    mode_t mode;
    // Read only as root, where it makes nobody the port's owner instead of root.
    bool ownedByOpener = false;
    gid_t group = 0;                 // as root: the port's group
    std::vector<gid_t> openerGroups; // as root: nobody's groups
    gid_t openerGid = nobody;        // as root: nobody's group in this login
};

// The code and the text of the open.
std::pair<DWORD, std::string> openRefused(const std::string &path, const Refusal &r) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    const bool root = geteuid() == 0;
    if (root && ::chown(path.c_str(), r.ownedByOpener ? nobody : 0, r.group) != 0) return {0, "no chown"};
    ::chmod(path.c_str(), r.mode);
    int fds[2];
    if (pipe(fds) != 0) return {0, "no pipe"};
    const pid_t child = fork();
    // The open runs in a child so that dropping to nobody leaves the test process's own identity
    // as it was.
    if (child == 0) {
        ::close(fds[0]);
        // Groups, then the group id, then the user id: once setuid has run, the process may no
        // longer change its groups or gid.
        if (root && (setgroups(r.openerGroups.size(), r.openerGroups.data()) != 0 || setgid(r.openerGid) != 0 ||
                     setuid(nobody) != 0))
            _exit(1);
        const HANDLE h = openPort(path);
        const DWORD code = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        const std::string text = std::to_string(code) + "\n" + OpenFailureText(path, code);
        (void)!::write(fds[1], text.data(), text.size());
        // _exit leaves the child without running the parent's exit handlers or flushing stdio
        // buffers it shares with the parent.
        _exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    // The parent closed its write end before this loop, so read reaches end of file once the child
    // has exited.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(fds[0]);
    waitpid(child, nullptr, 0);
    // Owner and mode are restored for the next case. & 07777 keeps the permission, setuid, setgid
    // and sticky bits, all that chmod takes.
    if (root && ::chown(path.c_str(), st.st_uid, st.st_gid) != 0) ADD_FAILURE() << "owner not restored";
    ::chmod(path.c_str(), st.st_mode & 07777);
    const size_t eol = out.find('\n');
    // No newline means the child wrote nothing or failed before the open: whatever came, maybe
    // nothing, is returned with code 0.
    if (eol == std::string::npos) return {0, out};
    return {DWORD(std::stoul(out.substr(0, eol))), out.substr(eol + 1)};
}

gid_t dialout() {
    const group *g = getgrnam("dialout");
    // Falls back to gid 20 on a system without a dialout group.
    return g ? g->gr_gid : 20;
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

} // namespace

// The advice from the facts alone, for every kind of refusal; none says to join root.
TEST(CommOpenFailure, PermissionAdviceFitsTheCase) {
    struct Case {
        const char *what;
        PortAccess a;
        std::vector<std::string> says, never;
    };
    // listed says the user is a member of the port's group, and inSession says this login holds
    // that group; the case "joined but not logged in again" has the first without the second.
    auto port = [](const char *group, unsigned mode, bool listed, bool inSession, bool canRead) {
        PortAccess a;
        a.user = "ann";
        a.group = group;
        a.groupIsRoot = std::string(group) == "root";
        a.mode = mode;
        a.listed = listed;
        a.inSession = inSession;
        a.canRead = canRead;
        return a;
    };
    const std::string admin = "an administrator must grant access, e.g. with a udev rule";
    const std::string join = "Add the user \"ann\" to the group";
    // A port owned by ann herself, readable only, where the advice is chmod rather than a group or
    // an administrator.
    PortAccess own = port("ann", 0400, true, true, true);
    own.ownedByUser = true;
    const Case cases[] = {
        {"root:root 600",
         port("root", 0600, false, false, false),
         {"the group \"root\", which no user should join:", admin},
         {join}},
        {"root:root 660: group root, though it may use it",
         port("root", 0660, false, false, false),
         {"the group \"root\", which no user should join:", admin},
         {join}},
        {"root:root 644",
         port("root", 0644, false, false, true),
         {"The user \"ann\" may read it but not write to it.", admin},
         {join}},
        {"root:dialout 640, in dialout",
         port("dialout", 0640, true, true, true),
         {"The user \"ann\" may read it but not write to it.",
          "Its group \"dialout\" may not read and write it (mode 0640), so joining that group would not help:", admin},
         {join, "log in again"}},
        {"root:dialout 640, not in dialout",
         port("dialout", 0640, false, false, false),
         {"Its group \"dialout\" may not read and write it (mode 0640)", admin},
         {join, "may read it"}},
        {"root:dialout 660, not in dialout",
         port("dialout", 0660, false, false, false),
         {"Add the user \"ann\" to the group \"dialout\" that owns the port (as root: usermod -aG dialout ann), and "
          "log in again."},
         {admin}},
        {"root:dialout 660, joined but not logged in again",
         port("dialout", 0660, true, false, false),
         {"The user \"ann\" is in the group \"dialout\" that owns the port, but this login began before: log in "
          "again."},
         {join, admin}},
        {"ann's own, 0400",
         own,
         {"may read it but not write to it.", "It belongs to \"ann\": \"chmod u+rw /dev/ttyUSB0\""},
         {join, admin}},
    };
    for (const Case &c : cases) {
        const std::string text = PermissionDeniedText("/dev/ttyUSB0", c.a);
        // rfind at position 0 tests that the text begins with the path and "permission denied.".
        EXPECT_EQ(text.rfind("/dev/ttyUSB0: permission denied.", 0), 0u) << c.what << ": " << text;
        for (const std::string &s : c.says) EXPECT_TRUE(has(text, s)) << c.what << ": " << text << "\nlacks: " << s;
        for (const std::string &s : c.never) EXPECT_FALSE(has(text, s)) << c.what << ": " << text << "\nhas: " << s;
        // No advice may ever name root as the group to join.
        EXPECT_FALSE(has(text, "\"root\" that owns") || has(text, "-aG root")) << c.what << ": " << text;
    }
}

// A real port of the opener's own: mode 0 refuses both ways, 0400 lets it read only.
TEST(CommOpenFailure, OwnPortRefusedByItsModeSaysChmod) {
    testsupport::PtyPair pty;
    for (const mode_t mode : {mode_t(0), mode_t(0400)}) {
        // {mode, true} marks the port as the opener's own. As a user it already is, and as root it
        // is given to nobody, who is the child's identity.
        const auto [code, text] = openRefused(pty.slavePath(), {mode, true});
        EXPECT_EQ(code, ERROR_ACCESS_DENIED) << mode;
        EXPECT_EQ(text.rfind(pty.slavePath() + ": permission denied.", 0), 0u) << text;
        // Only 0400 leaves read access, so only that case may say the user can read it.
        EXPECT_EQ(has(text, "may read it but not write to it."), mode == 0400) << text;
        EXPECT_TRUE(has(text, "\"chmod u+rw " + pty.slavePath() + "\"")) << text;
    }
}

// A real port of root's, read as the system gives it: the group, its mode and the
// user's groups decide.
TEST(CommOpenFailure, RootsPortGivesTheAdviceOfItsGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the port to root and its group to dialout";
    testsupport::PtyPair pty;
    // The group of the 0640 and 0660 cases; the 0660 case with no groups must advise joining it by
    // its system name.
    const gid_t d = dialout();
    struct Case {
        Refusal r;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{0600, false, 0, {}},
         {"the group \"root\", which no user should join:", "an administrator must grant access"}},
        {{0644, false, 0, {}}, {"may read it but not write to it.", "an administrator must grant access"}},
        {{0640, false, d, {d}},
         {"may read it but not write to it.", "may not read and write it (mode 0640)", "an administrator"}},
        {{0660, false, d, {}}, {"Add the user \"nobody\" to the group \"" + std::string(getgrgid(d)->gr_name) + "\""}},
        // nobody's own group, which this login does not hold.
        {{0660, false, nobody, {}, 1}, {"is in the group", "but this login began before: log in again."}},
    };
    for (const Case &c : cases) {
        // Each case sets owner, group and mode anew, and openRefused puts the port back
        // afterwards.
        const auto [code, text] = openRefused(pty.slavePath(), c.r);
        EXPECT_EQ(code, ERROR_ACCESS_DENIED) << text;
        EXPECT_EQ(text.rfind(pty.slavePath() + ": permission denied.", 0), 0u) << text;
        for (const std::string &s : c.says) EXPECT_TRUE(has(text, s)) << text << "\nlacks: " << s;
        EXPECT_FALSE(has(text, "-aG root")) << text;
    }
}

TEST(CommOpenFailure, OtherFailuresSayWhatTheyMeanOnLinux) {
    testsupport::PtyPair pty;
    const std::string dir = testsupport::makeTempDir();
    const std::string file = dir + "/notes.txt";
    FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::string device;
        std::string text;
    };
    const Case cases[] = {
        {"\\\\.\\/dev/ttyNoSuchPort7", "/dev/ttyNoSuchPort7: there is no such port (is the adapter plugged in?)."},
        {dir, dir + ": a folder, not a serial port."},
        {file, file + ": a file, not a serial port."},
        {"/dev/zero", "/dev/zero: a device of another kind, not a serial port."},
        {pty.slavePath(), pty.slavePath() + ": the port is in use by another program."},
    };
    // The slave is held open here so that opening it again finds it in use, the last case below.
    const HANDLE held = openPort(pty.slavePath());
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const Case &c : cases) {
        // The code is cleared first so that a failure which sets none cannot pass on a stale
        // value.
        SetLastError(0);
        ASSERT_EQ(openPort(c.device), INVALID_HANDLE_VALUE) << c.device;
        EXPECT_EQ(OpenFailureText(c.device, GetLastError()), c.text) << c.device;
    }
    CloseHandle(held);
    // A port this user may open that refuses: the device has gone.
    EXPECT_EQ(OpenFailureText(pty.slavePath(), ERROR_ACCESS_DENIED),
              pty.slavePath() + ": no device answers at this port (unplugged, or no hardware behind it).");
}
