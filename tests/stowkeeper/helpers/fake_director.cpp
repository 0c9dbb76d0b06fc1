// A stand-in for an IDE's p2 director, for tests of the IDE integration.
// Its first argument is a state folder; the rest is the director command
// line. Every call is appended to <state>/calls (the arguments joined by
// tabs, one call a line). Then:
//   - <state>/hang exists: it sleeps until it is killed;
//   - <state>/failcount holds N > 0: it writes N - 1 there and ends with
//     code 13;
//   - a line of <state>/fail occurs in the arguments joined by blanks: it
//     ends with code 13 and changes nothing;
//   - "-listInstalledRoots": prints <state>/listing as it is when that file
//     exists, else each line of <state>/roots and a closing summary line;
//   - "-u a,b": drops those ids from <state>/roots;
//   - "-repository r1,r2 -i a,b": adds "a/<version>" for each pair, the
//     version being the first line of the repository's file ("1.0.0" when
//     empty); a repository that is no readable file ends with code 14.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, separator)) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream file(path, std::ios::trunc);
    for (const std::string& line : lines) {
        file << line << '\n';
    }
}

std::string Joined(const std::vector<std::string>& arguments, char separator)
{
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) {
            text += separator;
        }
        text += argument;
    }
    return text;
}

std::string Option(const std::vector<std::string>& arguments, const std::string& name)
{
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) {
            return arguments[i + 1];
        }
    }
    return {};
}

bool Has(const std::vector<std::string>& arguments, const std::string& name)
{
    for (const std::string& argument : arguments) {
        if (argument == name) {
            return true;
        }
    }
    return false;
}

// The file a repository address names: file:///x or jar:file:///x!/.
std::string RepositoryFile(std::string repository)
{
    if (repository.rfind("jar:", 0) == 0 && repository.size() > 6 &&
        repository.compare(repository.size() - 2, 2, "!/") == 0) {
        repository = repository.substr(4, repository.size() - 6);
    }
    if (repository.rfind("file://", 0) != 0) {
        return {};
    }
    return repository.substr(7);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    const std::string state = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    {
        std::ofstream calls(state + "/calls", std::ios::app);
        calls << Joined(arguments, '\t') << '\n';
    }
    if (std::ifstream(state + "/hang").good()) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
    }
    const std::vector<std::string> failCount = Lines(state + "/failcount");
    if (!failCount.empty() && std::stoi(failCount.front()) > 0) {
        WriteLines(state + "/failcount", {std::to_string(std::stoi(failCount.front()) - 1)});
        return 13;
    }
    const std::string line = Joined(arguments, ' ');
    for (const std::string& rule : Lines(state + "/fail")) {
        if (line.find(rule) != std::string::npos) {
            return 13;
        }
    }
    const std::string rootsFile = state + "/roots";
    std::vector<std::string> roots = Lines(rootsFile);
    if (Has(arguments, "-listInstalledRoots")) {
        std::ifstream listing(state + "/listing");
        if (listing.good()) {
            std::cout << listing.rdbuf();
            return 0;
        }
        for (const std::string& root : roots) {
            std::cout << root << '\n';
        }
        std::cout << "Operation completed in 42 ms.\n";
        return 0;
    }
    if (Has(arguments, "-u")) {
        for (const std::string& id : Split(Option(arguments, "-u"), ',')) {
            std::vector<std::string> kept;
            for (const std::string& root : roots) {
                if (root.substr(0, root.find('/')) != id) {
                    kept.push_back(root);
                }
            }
            roots = kept;
        }
    }
    if (Has(arguments, "-i")) {
        const std::vector<std::string> repositories = Split(Option(arguments, "-repository"), ',');
        const std::vector<std::string> ids = Split(Option(arguments, "-i"), ',');
        if (repositories.size() != ids.size()) {
            return 15;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string file = RepositoryFile(repositories[i]);
            std::ifstream repository(file);
            if (file.empty() || !repository.good()) {
                return 14;
            }
            std::string version;
            std::getline(repository, version);
            roots.push_back(ids[i] + "/" + (version.empty() ? "1.0.0" : version));
        }
    }
    WriteLines(rootsFile, roots);
    return 0;
}
