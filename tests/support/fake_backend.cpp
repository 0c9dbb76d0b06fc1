// A stand-in for the back end in tests of the operations that start it.
//
// Each run appends a record of what it was given to the file named by
// ZOLVA_FAKE_BACKEND_RECORD (when set): a "run" line with its process id,
// its working folder, the two proxy variables and one line per argument
// (see tests/support/fake_backend.h for the format and a reader). Then it
// carries out the commands of the file named by ZOLVA_FAKE_BACKEND_CONTROL,
// one per line, in order:
//   print <text>     writes the text and a line end to standard output
//   sleep <ms>       sleeps that long
//   exit <code>      ends with that exit code
//   signal <number>  raises that signal (9: killed, 11: crashed)
// Without a control file, or after its last command, it ends with 0.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void WriteVariable(std::ofstream& record, const char* name)
{
    const char* value = std::getenv(name);
    if (value) {
        record << "env " << name << "=" << Escaped(value) << "\n";
    } else {
        record << "unset " << name << "\n";
    }
}

void Record(int argc, char** argv)
{
    const char* path = std::getenv("ZOLVA_FAKE_BACKEND_RECORD");
    if (!path || !*path) {
        return;
    }
    std::ofstream record(path, std::ios::app);
    char folder[4096];
    const bool haveFolder = getcwd(folder, sizeof folder) != nullptr;
    record << "run " << getpid() << "\n";
    record << "cwd " << (haveFolder ? Escaped(folder) : std::string("?")) << "\n";
    WriteVariable(record, "http_proxy");
    WriteVariable(record, "https_proxy");
    for (int i = 1; i < argc; ++i) {
        record << "arg " << Escaped(argv[i]) << "\n";
    }
    record << "end\n";
}

int Obey()
{
    const char* path = std::getenv("ZOLVA_FAKE_BACKEND_CONTROL");
    if (!path || !*path) {
        return 0;
    }
    std::ifstream control(path);
    std::string command;
    while (control >> command) {
        std::string rest;
        std::getline(control, rest);
        if (!rest.empty() && rest.front() == ' ') {
            rest.erase(0, 1);
        }
        if (command == "print") {
            std::cout << rest << std::endl;
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
        } else if (command == "exit") {
            return std::stoi(rest);
        } else if (command == "signal") {
            std::cout.flush();
            std::raise(std::stoi(rest));
        } else {
            std::cerr << "fake back end: unknown command '" << command << "'" << std::endl;
            return 99;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Record(argc, argv);
    return Obey();
}
