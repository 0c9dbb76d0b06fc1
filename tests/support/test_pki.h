#pragma once

#include <string>

namespace ZolvaInstaller::Testing {

// The test PKI and signed fixtures of tests/signature/data/make_test_pki.sh,
// built once per build tree (under a lock, so parallel test processes share
// one copy) and rebuilt when the script changes. A suite trusts its root
// through the signature library it links (addCA with RootPem()).
class TestPki {
public:
    static const TestPki& Get();

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string Data() const { return Path("data.bin"); }
    std::string Signature(const std::string& name) const { return Path(name + ".sig"); }

    std::string RootPem() const;

private:
    explicit TestPki(std::string folder) : folder(std::move(folder)) {}
    std::string folder;
};

std::string ReadText(const std::string& path);

}  // namespace ZolvaInstaller::Testing
