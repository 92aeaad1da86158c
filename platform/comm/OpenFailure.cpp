/*
 * Turns the error code of a port that would not open into one sentence that names the path and
 * what to do about it. OpenFailureText drops a leading "\\.\" device prefix and stats the path. It
 * first tells a folder, file, pipe or socket apart from a terminal, then maps the codes for a
 * missing, busy or wrong-kind port. Only an access-denied code for a path that exists and that
 * faccessat refuses with EACCES gathers a PortAccess. That PortAccess comes from the user and
 * group databases and the process's own groups, and PermissionDeniedText turns it into advice.
 */
#include "platform/comm/OpenFailure.h"

#include "platform/comm/Comm.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace win {

namespace {

// Falls back to the numeric id when the lookup fails for any reason, such as a group missing from
// the database or an entry larger than the 4096-byte buffer.
std::string groupName(gid_t gid) {
    std::vector<char> buf(4096);
    group g{};
    group *found = nullptr;
    if (getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

// The groups the group database gives the user (their own included).
std::vector<gid_t> listedGroups(const std::string &user, gid_t own) {
    int n = 64;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    // getgrouplist returns -1 and stores the needed count in n when the array is too small. A user
    // in 70 groups therefore grows the array from 64 to 70 entries and is asked again. The loop
    // stops once a call succeeds or n does not exceed the array.
    while (getgrouplist(user.c_str(), own, groups.data(), &n) == -1 && size_t(n) > groups.size())
        groups.resize(size_t(n));
    groups.resize(size_t(std::max(n, 0)));
    return groups;
}

// The groups this login holds.
std::vector<gid_t> sessionGroups() {
    // The first call only counts the supplementary groups. The second fills them, and its return,
    // clamped at zero on failure, trims the list.
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    // POSIX leaves it open whether getgroups reports the effective group, so it is added
    // explicitly.
    groups.push_back(getegid());
    return groups;
}

bool contains(const std::vector<gid_t> &groups, gid_t gid) {
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// AT_EACCESS checks against the effective user and groups, the ones an open() uses, not the real
// ids.
bool may(const std::string &path, int what) { return ::faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0; }

PortAccess accessOf(const std::string &path, const struct stat &st) {
    PortAccess a;
    std::vector<char> buf(4096);
    passwd p{};
    passwd *found = nullptr;
    const uid_t uid = geteuid();
    // known is false when the uid has no passwd entry; the user then shows as a number and listed
    // stays false.
    const bool known = getpwuid_r(uid, &p, buf.data(), buf.size(), &found) == 0 && found;
    a.user = known ? found->pw_name : std::to_string(uid);
    a.group = groupName(st.st_gid);
    a.groupIsRoot = st.st_gid == 0;
    a.ownedByUser = st.st_uid == uid;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    a.mode = st.st_mode & 07777;
    a.listed = known && contains(listedGroups(a.user, found->pw_gid), st.st_gid);
    a.inSession = contains(sessionGroups(), st.st_gid);
    a.canRead = may(path, R_OK);
    a.canWrite = may(path, W_OK);
    return a;
}

std::string octal(unsigned mode) {
    char text[8];
    // "%04o" pads to four digits, so a mode of 0600 prints as 0600, never as 600.
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// What a path that is there but no terminal is, for "<path>: is a folder, not a serial port."
const char *kindOf(const struct stat &st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device of another kind";
}

} // namespace

std::string PermissionDeniedText(const std::string &path, const PortAccess &a) {
    std::string text = path + ": permission denied.";
    const std::string user = quoted(a.user), group = quoted(a.group);
    if (a.canRead && !a.canWrite)
        text += " The user " + user + " may read it but not write to it.";
    else if (a.canWrite && !a.canRead)
        text += " The user " + user + " may write to it but not read it.";

    if (a.ownedByUser) return text + " It belongs to " + user + ": \"chmod u+rw " + path + "\" lets it be used.";
    // Requires both group read and group write: mode 0640 masked with 060 gives 040, so joining
    // the group is not offered.
    const bool groupMayUse = (a.mode & 060) == 060;
    if (groupMayUse && !a.groupIsRoot && !a.inSession) {
        if (a.listed)
            return text + " The user " + user + " is in the group " + group +
                   " that owns the port, but this login began before: log in again.";
        return text + " Add the user " + user + " to the group " + group +
               " that owns the port (as root: usermod -aG " + a.group + " " + a.user + "), and log in again.";
    }
    // Joining the group would not help, or would mean joining root.
    if (a.groupIsRoot)
        text += " It belongs to the group \"root\", which no user should join:";
    else if (!groupMayUse)
        text += " Its group " + group + " may not read and write it (mode " + octal(a.mode) +
                "), so joining that group would not help:";
    else
        text += " The system refuses " + user + " although the port's group " + group + " may use it:";
    return text + " an administrator must grant access, e.g. with a udev rule that gives the port a group of users" +
           " who may read and write it (GROUP=\"dialout\", MODE=\"0660\").";
}

std::string OpenFailureText(const std::string &device, DWORD code) {
    std::string path = device;
    if (path.rfind("\\\\.\\", 0) == 0) path.erase(0, 4);
    struct stat st {};
    // there is false for a missing path or one that cannot be stat'ed; then only the code decides
    // the sentence.
    const bool there = ::stat(path.c_str(), &st) == 0;
    // Opening a folder fails with access denied, other non-terminals as the wrong function.
    if (there && !S_ISCHR(st.st_mode) && (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION))
        return path + ": " + kindOf(st) + ", not a serial port.";
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return path + ": there is no such port (is the adapter plugged in?).";
        case ERROR_SHARING_VIOLATION: return path + ": the port is in use by another program.";
        case ERROR_INVALID_FUNCTION: return path + ": a device of another kind, not a serial port.";
        default: break;
    }
    // The code of a refusal is also that of a device that is gone: only one that is
    // there and refuses this user is a matter of permissions.
    if (code == ERROR_ACCESS_DENIED && there && !may(path, R_OK | W_OK) && errno == EACCES)
        return PermissionDeniedText(path, accessOf(path, st));
    if (DeviceGone(code)) return path + ": no device answers at this port (unplugged, or no hardware behind it).";
    return path + ": " + SysErrorMessage(code);
}

} // namespace win
