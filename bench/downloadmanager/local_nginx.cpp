/*
 * Runs a private nginx for the download benchmarks. The constructor makes a temporary prefix
 * folder, picks a port, writes a configuration with both, starts nginx as a child process and
 * polls until it accepts connections. Failures are kept as a text in error, not thrown, so callers
 * check the state before they ask for a URL. The destructor stops the child first and then deletes
 * the folder.
 */
#include "bench/downloadmanager/local_nginx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ZolvaInstaller::Bench {

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// socket is closed again so that nginx can bind the port; 0 means failure.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

} // namespace

LocalNginx::LocalNginx(const std::string& root)
{
    char folder[] = "/tmp/zolva-bench-nginx-XXXXXX";
    // mkdtemp writes the final name into the array. On failure prefix stays empty and pid -1, so
    // the destructor has nothing to undo.
    if (!mkdtemp(folder)) {
        error = "no prefix folder";
        return;
    }
    prefix = folder;
    port = FreePort();
    const std::string conf = prefix + "/nginx.conf";
    {
        std::ofstream out(conf);
        out << "worker_processes 2;\n"
            << "pid " << prefix << "/nginx.pid;\n"
            << "error_log " << prefix << "/error.log warn;\n"
            << "events { worker_connections 1024; }\n"
            << "http {\n"
            << "  access_log off;\n"
            << "  sendfile on;\n"
            << "  tcp_nopush on;\n"
            << "  keepalive_requests 1000000;\n"
            << "  client_body_temp_path " << prefix << "/body;\n"
            << "  proxy_temp_path " << prefix << "/proxy;\n"
            << "  fastcgi_temp_path " << prefix << "/fastcgi;\n"
            << "  uwsgi_temp_path " << prefix << "/uwsgi;\n"
            << "  scgi_temp_path " << prefix << "/scgi;\n"
            << "  types { application/octet-stream bin; }\n"
            << "  server {\n"
            << "    listen 127.0.0.1:" << port << ";\n"
            << "    root " << root << ";\n"
            << "  }\n"
            << "}\n";
    }
    const pid_t child = fork();
    if (child == 0) {
        // "daemon off;" keeps nginx in the foreground, so the forked pid is the process to signal
        // and wait for.
        execlp("nginx", "nginx", "-p", prefix.c_str(), "-c", conf.c_str(), "-g", "daemon off;",
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    pid = child;
    // Up to 500 tries with 10 ms pauses, about 5 seconds.
    for (int i = 0; i < 500 && !Accepts(port); ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child is already reaped, so its pid must not be signalled later.
            pid = -1;
            error = "nginx did not start; see " + prefix + "/error.log";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Accepts(port)) {
        error = "nginx does not accept connections";
    }
}

LocalNginx::~LocalNginx()
{
    if (pid > 0) {
        // SIGQUIT asks nginx for a graceful stop; waiting for it keeps the folder in place until
        // it has exited.
        kill(pid, SIGQUIT);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    if (!prefix.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(prefix, ignored);
    }
}

std::string LocalNginx::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace ZolvaInstaller::Bench
