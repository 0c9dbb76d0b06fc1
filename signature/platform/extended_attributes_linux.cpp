/*
 * Maps system-neutral attribute names to Linux ones by adding the "user." prefix on the way in and
 * removing it from listings. Get, set and remove are single system calls on the prefixed name,
 * while listing filters a private copy of the system's list first.
 */
#include "signature/platform/extended_attributes.h"

#include <sys/xattr.h>

#include <cstring>
#include <vector>

namespace signature_platform {

namespace {

// Unprivileged processes may only use the "user." name space.
const std::string userNamespace = "user.";

std::string SystemName(const std::string& name)
{
    return userNamespace + name;
}

}  // namespace

ssize_t GetExtendedAttribute(const std::string& path, const std::string& name, void* buffer, size_t size)
{
    return getxattr(path.c_str(), SystemName(name).c_str(), buffer, size);
}

ssize_t ListExtendedAttributes(const std::string& path, char* buffer, size_t size)
{
    // The system lists every name space; hand out the user names without their prefix.
    const ssize_t needed = listxattr(path.c_str(), nullptr, 0);
    if (needed <= 0) {
        return needed;
    }
    std::vector<char> all(static_cast<size_t>(needed));
    // The list can change between the two calls: if it has grown, this one fails and the caller
    // gets -1, and if it has shrunk, got bounds the loop below.
    const ssize_t got = listxattr(path.c_str(), all.data(), all.size());
    if (got < 0) {
        return got;
    }
    std::string names;
    // Entries are zero-terminated, so each step skips the name and its terminator. A list of
    // "security.x" and "user.flag" leaves "flag" and its zero, 5 bytes.
    for (ssize_t start = 0; start < got;) {
        const std::string entry(all.data() + start);
        if (entry.compare(0, userNamespace.size(), userNamespace) == 0) {
            names.append(entry, userNamespace.size());
            names.push_back('\0');
        }
        start += static_cast<ssize_t>(entry.size()) + 1;
    }
    if (size == 0) {
        return static_cast<ssize_t>(names.size());
    }
    if (size < names.size()) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(buffer, names.data(), names.size());
    return static_cast<ssize_t>(names.size());
}

int SetExtendedAttribute(const std::string& path, const std::string& name, const void* data, size_t size)
{
    return setxattr(path.c_str(), SystemName(name).c_str(), data, size, 0);
}

int RemoveExtendedAttribute(const std::string& path, const std::string& name)
{
    return removexattr(path.c_str(), SystemName(name).c_str());
}

}  // namespace signature_platform
