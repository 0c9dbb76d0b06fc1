#pragma once

#include <string>

namespace SignatureTesting {

// The test PKI and signed fixtures of data/make_test_pki.sh, built once per
// build tree (under a lock, so parallel test processes share one copy) and
// rebuilt when the script changes.
class TestPki {
public:
    static const TestPki& Get();

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string Data() const { return Path("data.bin"); }
    std::string Signature(const std::string& name) const { return Path(name + ".sig"); }

    // Makes this process trust the test root (once).
    static void TrustTestRoot();

private:
    explicit TestPki(std::string folder) : folder(std::move(folder)) {}
    std::string folder;
};

std::string ReadText(const std::string& path);

}  // namespace SignatureTesting
