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

bool autoEncodedParseJSON(const std::string& path, rapidjson::Document& document)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    char buffer[65536];
    rapidjson::FileReadStream input(file, buffer, sizeof(buffer));
    rapidjson::AutoUTFInputStream<unsigned, rapidjson::FileReadStream> decoded(input);
    document.ParseStream<rapidjson::kParseDefaultFlags, rapidjson::AutoUTF<unsigned>>(decoded);
    std::fclose(file);
    return !document.HasParseError();
}

namespace {

mode_t ModeForNewFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Links followed at most before the path counts as a loop, as the system
// itself counts.
constexpr int maxLinkHops = 40;

}  // namespace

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
        if (length < 0 || size_t(length) >= sizeof(text)) {
            return current;
        }
        const std::string linkTarget(text, size_t(length));
        if (!linkTarget.empty() && linkTarget.front() == '/') {
            current = linkTarget;
        } else {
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
    std::string staging = target + ".XXXXXX";
    const int descriptor = mkstemp(staging.data());
    if (descriptor < 0) {
        return false;
    }
    fchmod(descriptor, ModeForNewFile(target));
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(staging.c_str());
        return false;
    }
    char buffer[65536];
    rapidjson::FileWriteStream output(file, buffer, sizeof(buffer));
    rapidjson::Writer<rapidjson::FileWriteStream> writer(output);
    bool ok = document.Accept(writer);
    output.Flush();
    ok = ok && std::ferror(file) == 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && std::rename(staging.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(staging.c_str());
    }
    return ok;
}

std::string KeepAside(const std::string& path, long long stamp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = path + ".invalid." + std::to_string(stamp);
        if (attempt > 0) {
            aside += "." + std::to_string(attempt);
        }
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

void CreateFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/'); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash + 1).c_str(), 0775);
    }
    mkdir(folder.c_str(), 0775);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace ZolvaInstaller::DeployLedger
