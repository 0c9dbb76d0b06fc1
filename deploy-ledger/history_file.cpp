/*
 * Reads and replaces JSON files through POSIX calls and checks who owns the path that leads to
 * them. WriteJSONFile resolves links with FollowLinks, writes a temporary file beside the target
 * and renames it over the target, so a reader opens either the old or the new content.
 * ForeignEntry walks links one by one and returns the reason for an objection, or an empty text if
 * it has none. KeepAside moves a file to a free name next to it.
 */
#include "deploy-ledger/history_file.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::DeployLedger {

// Returns false both when the file cannot be opened and when its text does not parse; only in the
// second case does the document carry a parse error.
bool autoEncodedParseJSON(const std::string& path, rapidjson::Document& document)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    char buffer[65536];
    rapidjson::FileReadStream input(file, buffer, sizeof(buffer));
    rapidjson::AutoUTFInputStream<unsigned, rapidjson::FileReadStream> decoded(input);
    // The encoding is detected from the first bytes at run time, so both the stream and the source
    // encoding are the AutoUTF kind; strings are stored in the document as UTF-8.
    document.ParseStream<rapidjson::kParseDefaultFlags, rapidjson::AutoUTF<unsigned>>(decoded);
    std::fclose(file);
    return !document.HasParseError();
}

namespace {

// An existing file passes on its permission bits. Otherwise the usual mode for new files applies:
// a mask of 022 gives 0644.
mode_t ModeForNewFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Links followed at most before the path counts as a loop, as the system
// itself counts.
constexpr int maxLinkHops = 40;

}  // namespace

// Returns the first path that is not a link, whether or not it exists. After 40 links it gives up
// with an empty text and errno set to ELOOP.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        char text[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), text, sizeof(text));
        // readlink cuts a long text without an error, so a full buffer counts as unreadable.
        if (length < 0 || size_t(length) >= sizeof(text)) {
            return current;
        }
        const std::string linkTarget(text, size_t(length));
        if (!linkTarget.empty() && linkTarget.front() == '/') {
            current = linkTarget;
        } else {
            // A relative target starts at the link's own folder: "/a/b/link" pointing to "../x"
            // becomes "/a/b/../x".
            const size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + linkTarget;
        }
    }
    errno = ELOOP;
    return std::string();
}

bool WriteJSONFile(const std::string& path, const rapidjson::Document& document)
{
    const std::string target = FollowLinks(path);
    if (target.empty()) {
        return false;
    }
    // Staged in the target's folder because rename cannot cross file systems; mkstemp fills in the
    // six X in place.
    std::string staging = target + ".XXXXXX";
    const int descriptor = mkstemp(staging.data());
    if (descriptor < 0) {
        return false;
    }
    // mkstemp creates the file with mode 0600, which the rename would otherwise carry over to the
    // target.
    fchmod(descriptor, ModeForNewFile(target));
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        // A failed fdopen leaves the descriptor open; after a successful one, fclose closes it.
        close(descriptor);
        unlink(staging.c_str());
        return false;
    }
    char buffer[65536];
    rapidjson::FileWriteStream output(file, buffer, sizeof(buffer));
    rapidjson::Writer<rapidjson::FileWriteStream> writer(output);
    // False if the writer refuses a value, such as a NaN or infinite number.
    bool ok = document.Accept(writer);
    output.Flush();
    // The output stream does not report failed writes, so ferror is asked. fsync comes before the
    // rename so that the target's name is not given to content that has yet to reach the disk.
    ok = ok && std::ferror(file) == 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // fclose stands first so that the file is closed even when an earlier step failed.
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && std::rename(staging.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(staging.c_str());
    }
    return ok;
}

// Returns the new name, or an empty text if the rename fails or all 100 names are taken. For
// "h.json" and stamp 5 it tries "h.json.invalid.5", then "h.json.invalid.5.1", up to
// "h.json.invalid.5.99".
std::string KeepAside(const std::string& path, long long stamp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = path + ".invalid." + std::to_string(stamp);
        if (attempt > 0) {
            aside += "." + std::to_string(attempt);
        }
        // Needed because rename would silently replace a file already kept under that name.
        if (Exists(aside)) {
            continue;
        }
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            return aside;
        }
        return std::string();
    }
    return std::string();
}

namespace {

// "history" gives ".", "/history" gives "/" and "/a/history" gives "/a".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Follows a single link. An empty result means that `problem` holds the reason.
std::string LinkStep(const std::string& link, std::string& problem)
{
    char text[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), text, sizeof(text));
    if (length < 0 || size_t(length) >= sizeof(text)) {
        problem = link + " is a link that cannot be read";
        return std::string();
    }
    const std::string linkTarget(text, size_t(length));
    return !linkTarget.empty() && linkTarget.front() == '/' ? linkTarget : FolderOf(link) + "/" + linkTarget;
}

} // namespace

// An empty result means no objection. lstat judges the link itself and stat the folder behind it,
// so both must belong to the effective user.
std::string ForeignFolder(const std::string& folder)
{
    const uid_t user = geteuid();
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && info.st_uid != user) {
        return "its folder " + folder + " is a link of another user";
    }
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return "its folder " + folder + " is not a folder";
    }
    if (info.st_uid != user) {
        return "its folder " + folder + " belongs to another user";
    }
    return std::string();
}

// `folder` should be the one that holds `history`: for a history that is a plain file, no other
// folder is checked.
std::string ForeignEntry(const std::string& folder, const std::string& history)
{
    if (const std::string problem = ForeignFolder(folder); !problem.empty()) {
        return problem;
    }
    const uid_t user = geteuid();
    struct stat info {};
    std::string current = history;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        if (lstat(current.c_str(), &info) != 0) {
            // Nothing there (yet): the new history is made in a folder of the user's.
            const std::string holder = FolderOf(current);
            if (stat(holder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user) {
                return "it leads to " + current + ", in a folder that is not the user's";
            }
            return std::string();
        }
        if (!S_ISLNK(info.st_mode)) {
            // A link count other than 1 means the file has a further name elsewhere, so it does
            // not count as the user's own.
            if (!S_ISREG(info.st_mode) || info.st_uid != user || info.st_nlink != 1) {
                return current == history ? "it is not a file of the user's own"
                                          : "it leads to " + current + ", which is not a file of the user's own";
            }
            struct stat holder {};
            if (current != history && (stat(FolderOf(current).c_str(), &holder) != 0 || holder.st_uid != user)) {
                return "it leads to " + current + ", in a folder that is not the user's";
            }
            return std::string();
        }
        if (info.st_uid != user) {
            return current + " is a link of another user";
        }
        std::string problem;
        current = LinkStep(current, problem);
        if (current.empty()) {
            return problem;
        }
    }
    return "its links make a loop";
}

// Makes the parents first: "/a/b" leads to "/", "/a/" and "/a/b". Results are ignored, since mkdir
// also fails for folders already there; IsFolder tells whether the folder exists afterwards.
void CreateFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/'); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash + 1).c_str(), 0775);
    }
    mkdir(folder.c_str(), 0775);
}

// Follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Does not follow links, so a link whose target is missing still exists.
bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace ZolvaInstaller::DeployLedger
