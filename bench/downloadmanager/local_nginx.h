#pragma once

#include <string>

namespace ZolvaInstaller::Bench {

// nginx from the system, serving one folder on 127.0.0.1 at a free port from
// a private prefix folder; started by the constructor, stopped by the
// destructor.
class LocalNginx {
public:
    explicit LocalNginx(const std::string& root);
    ~LocalNginx();

    LocalNginx(const LocalNginx&) = delete;
    LocalNginx& operator=(const LocalNginx&) = delete;

    bool IsRunning() const { return pid > 0; }
    int Port() const { return port; }
    std::string Url(const std::string& path) const;
    const std::string& Error() const { return error; }

private:
    std::string prefix;
    int port = 0;
    int pid = -1;
    std::string error;
};

} // namespace ZolvaInstaller::Bench
