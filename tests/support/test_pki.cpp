/*
 * Finds or builds the folder of test keys and certificates on the first TestPki::Get() and keeps
 * it for the rest of the process. Build() takes a file lock shared by the test processes, asks
 * IsCurrent() whether the folder still matches the script, and runs the script only if it does
 * not.
 */
#include "tests/support/test_pki.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ZolvaInstaller::Testing {

namespace {

const std::string script = ZOLVA_TEST_PKI_SCRIPT;

// A missing marker or script counts as not current. Equal modification times count as current.
bool IsCurrent(const std::string& folder)
{
    struct stat marker {};
    struct stat source {};
    return stat((folder + "/complete").c_str(), &marker) == 0 && stat(script.c_str(), &source) == 0 &&
           marker.st_mtime >= source.st_mtime;
}

std::string Build()
{
    const std::string folder = ZOLVA_TEST_PKI_FOLDER;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    // The lock file lies beside the folder, since remove_all() below would delete one kept inside
    // it.
    const int lock = open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        throw std::runtime_error("cannot lock the test PKI");
    }
    // Checked only once the lock is held: a process that waited here finds the finished build and
    // skips its own.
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
    // If Build() throws, the static stays uninitialised and the next call tries again.
    static const TestPki pki(Build());
    return pki;
}

std::string TestPki::RootPem() const
{
    return ReadText(Path("root.pem"));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace ZolvaInstaller::Testing
