#pragma once
// Why a port would not open, in words a Linux user acts on (OpenFailureText in Comm.h
// gathers the facts and calls these).

#include <string>

namespace win {

// What the system says about a port that refused this user.
struct PortAccess {
    std::string user;         // the effective user's name
    std::string group;        // the name of the group that owns the port
    bool groupIsRoot = false; // owned by group 0, which no user should join
    bool ownedByUser = false; // the port's owner is this user
    unsigned mode = 0;        // its permission bits, e.g. 0640
    bool listed = false;      // the group database names the user a member of the group
    bool inSession = false;   // this login holds the group already
    bool canRead = false;     // the user may read it (and not write), or the other way
    bool canWrite = false;
};

// "<path>: permission denied." and what would let the user in: chmod for a port of
// their own; joining its group, or logging in again, where the group may read and
// write it; an administrator (a udev rule) where it may not, or where the group is
// root. Never to join root.
std::string PermissionDeniedText(const std::string &path, const PortAccess &a);

} // namespace win
