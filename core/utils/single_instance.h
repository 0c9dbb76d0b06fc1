#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace ZolvaInstaller::Core::Utils {

// Keeps a second copy of a program from running for the same user at the
// same time, through a lock file in the user's runtime folder.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockFileName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock (or the lock file cannot be
    // written at all); false when another process holds it.
    bool EnsureSingle();
    void Release();

    QString GetLockFilePath() const { return path; }

private:
    std::unique_ptr<QLockFile> lock;
    QString path;
};

}  // namespace ZolvaInstaller::Core::Utils
