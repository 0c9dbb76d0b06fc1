/*
 * Provides the certificates, keys and signatures that the tests share, built by a shell script
 * into one folder of the build tree. The first call of Get in a process builds the folder or
 * reuses a current one.
 */
#include "tests/signature/test_pki.h"

#include "signature/verify_detached.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace SignatureTesting {

namespace {

const std::string script = std::string(ZOLVA_TEST_DATA_DIR) + "/make_test_pki.sh";

// A folder without its marker file, or with one older than the script, is rebuilt, so editing the
// script is enough to renew it.
bool IsCurrent(const std::string& folder)
{
    struct stat marker {};
    struct stat source {};
    return stat((folder + "/complete").c_str(), &marker) == 0 && stat(script.c_str(), &source) == 0 &&
           marker.st_mtime >= source.st_mtime;
}

std::string Build()
{
    const std::string folder = std::string(ZOLVA_BINARY_DIR) + "/tests/signature/pki";
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    // Test processes may run at once, so one builds while the others wait. The lock file lies
    // beside the folder because remove_all would delete it inside.
    const int lock = open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        throw std::runtime_error("cannot lock the test PKI");
    }
    if (!IsCurrent(folder)) {
        std::filesystem::remove_all(folder);
        const std::string command = "bash '" + script + "' '" + folder + "' > '" + folder + ".log' 2>&1";
        if (std::system(command.c_str()) != 0) {
            close(lock);
            throw std::runtime_error("building the test PKI failed; see " + folder + ".log");
        }
    }
    close(lock);
    return folder;
}

}  // namespace

const TestPki& TestPki::Get()
{
    static const TestPki pki(Build());
    return pki;
}

void TestPki::TrustTestRoot()
{
    static std::once_flag once;
    // If the lambda throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        std::string error;
        if (!addCA(ReadText(Get().Path("root.pem")).c_str(), error)) {
            throw std::runtime_error("the test root was refused: " + error);
        }
    });
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace SignatureTesting
