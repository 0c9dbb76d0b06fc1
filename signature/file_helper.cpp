/*
 * Wraps a file or folder path and, for files, a POSIX descriptor, and adds static helpers for
 * paths, permissions and whole folder trees. A constructor opens a regular file for reading, marks
 * the path as a folder without a descriptor, or opens a file for writing. Reads share one loop
 * that resumes after short reads; numbers and copies build on the positioned read, copies and
 * blank areas on the block write. The descriptor is the shared state: a negative one means that
 * nothing is open. Failures in the class's file operations surface as exceptions, while the free
 * wrappers at the end return the raw results.
 */
#include "signature/file_helper.h"

#include "signature/library_exceptions.h"
#include "signature/platform/exclusive_open.h"
#include "signature/platform/executable_path.h"
#include "signature/platform/extended_attributes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// New files get at most read and write bits; a folder's set-id, sticky and
// execute bits are never handed to a file.
constexpr mode_t fileModeBits = 0666;
// One read or write system call moves less than 4 GiB.
constexpr uint64_t maxTransfer = 0x7FFFF000;

std::string Reason(int error)
{
    char buffer[256] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string(buffer);
}

// Reads errno at the moment of the call. Code that has to close a descriptor first saves errno and
// passes it to the other overload, since close may change it.
std::string Reason()
{
    return Reason(errno);
}

// "a/b.txt" gives "a" and a bare "b.txt" gives ".", so the result for a bare name can still be
// passed to stat.
std::string ContainingFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int OpenReadOnly(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO or device from stalling the open.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// Names of a folder's entries in listing order, "." and ".." left out.
std::vector<std::string> ListEntries(DIR* directory)
{
    // The names are gathered before the caller touches an entry, because deleting while readdir is
    // running leaves it unspecified what the listing still returns.
    std::vector<std::string> names;
    while (dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    return names;
}

// Takes ownership of `folderFd` and works relative to it, so the entries are those of the opened
// folder even if its path is renamed meanwhile. `folder` serves the messages, while `prefix`
// builds the collected names: "c.txt" inside the subfolder "b" is listed as "b/c.txt". Subfolders
// are walked but not listed themselves.
void WalkFolder(int folderFd, const std::string& folder, const std::string& prefix, int action,
                std::list<std::string>* list)
{
    // On success the stream owns the descriptor and closes it; on failure it still belongs to this
    // function, hence the explicit close below.
    std::unique_ptr<DIR, DirectoryCloser> directory(fdopendir(folderFd));
    if (!directory) {
        const int error = errno;
        close(folderFd);
        throw FileIoException("Cannot read directory " + folder + ": " + Reason(error));
    }
    const int fd = dirfd(directory.get());
    for (const std::string& name : ListEntries(directory.get())) {
        const std::string entryPath = folder + "/" + name;
        struct stat status {};
        // Links are not followed, so a link to a folder is listed or deleted as an entry and what
        // it points to stays untouched.
        if (fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            throw FileIoException("Cannot lstat path: \"" + name + "\"");
        }
        if (S_ISDIR(status.st_mode)) {
            // The entry may have been exchanged since fstatat; O_NOFOLLOW and O_DIRECTORY make the
            // open fail if it is now a link or a file.
            const int childFd = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                throw FileIoException("Cannot open directory " + entryPath + ": " + Reason());
            }
            WalkFolder(childFd, entryPath, prefix + name + "/", action, list);
            // The folder goes after its content, because only an empty one can be removed.
            if (action == FileHelper::DeleteAll && unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
                throw FileIoException("Cannot delete directory " + entryPath + ": " + Reason());
            }
        } else if (action == FileHelper::DeleteAll) {
            if (unlinkat(fd, name.c_str(), 0) != 0) {
                throw FileIoException("Cannot remove file " + entryPath + ": " + Reason());
            }
        } else if (action == FileHelper::CollectFiles && list != nullptr) {
            list->push_back(prefix + name);
        }
    }
}

}  // namespace

FileHelper::FileHelper(const std::string& path) : path(path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        const int error = errno;
        const std::string message = "Cannot get status for '" + path + "': " + Reason(error);
        // A missing path gets its own exception type, so callers can tell it from one that exists
        // but cannot be examined.
        if (error == ENOENT) {
            throw FileNotFoundException(message);
        }
        throw FileIoException(message);
    }
    if (S_ISDIR(status.st_mode)) {
        folder = true;
        return;
    }
    OpenForReading();
}

FileHelper::FileHelper(const std::string& folderPath, const std::string& name, bool forReading)
    : path(folderPath + name)
{
    if (forReading) {
        OpenForReading();
        return;
    }
    // Backslashes become slashes on the writing branch alone, before the parent is looked up; the
    // reading branch uses the path as given.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string parent = ContainingFolder(path);
    struct stat parentStatus {};
    if (stat(parent.c_str(), &parentStatus) != 0) {
        throw FileIoException("Cannot read permissions of folder '" + parent + "': " + Reason());
    }
    // The new file's mode comes from its folder: 0755 & 0666 asks for 0644.
    descriptor = signature_platform::OpenExclusiveForWriting(path, parentStatus.st_mode & fileModeBits);
    if (descriptor < 0) {
        throw FileIoException("Cannot open file " + path + ": " + Reason());
    }
}

// Errors of close are dropped here, as a destructor must not throw. Code that needs to know
// whether closing worked calls Close beforehand.
FileHelper::~FileHelper()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
}

// The type is checked on the opened descriptor, not on the path, so it describes the very object
// that will be read. `descriptor` is set as the last step; until then each failing branch closes
// `fd` itself.
void FileHelper::OpenForReading()
{
    const int fd = OpenReadOnly(path);
    if (fd < 0) {
        throw FileIoException("Cannot open file " + path + ": " + Reason());
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        throw FileIoException("Cannot open file " + path + ": " + Reason(error));
    }
    if (S_ISDIR(status.st_mode)) {
        close(fd);
        folder = true;
        return;
    }
    // FIFOs, sockets and devices are turned away, because sizes and positioned reads have no
    // dependable meaning for them.
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        throw FileIoException("Cannot open file " + path + ": not a regular file");
    }
    // The flag was needed for the open; now that the file is known to be regular, ordinary
    // blocking reads are restored.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        throw FileIoException("Cannot open file " + path + ": " + Reason(error));
    }
    descriptor = fd;
}

void FileHelper::Close()
{
    if (descriptor < 0) {
        return;
    }
    // EINTR counts as closed, because Linux has released the descriptor by the time close reports
    // it.
    if (close(descriptor) != 0 && errno != EINTR) {
        throw FileIoException("Cannot close file " + path + ": " + Reason());
    }
    descriptor = -1;
}

void FileHelper::Remove()
{
    // Without an open descriptor this does nothing, so a folder or a file closed earlier stays on
    // disk; the static overload deletes by path regardless.
    if (descriptor < 0) {
        return;
    }
    close(descriptor);
    descriptor = -1;
    if (remove(path.c_str()) != 0) {
        throw FileIoException("Cannot remove file " + path + ": " + Reason());
    }
}

int FileHelper::Rename(const std::string& newPath)
{
    // Closing first brings out write errors that the system reports late, before the file appears
    // under its new name. Afterwards the object has no open descriptor.
    Close();
    if (rename(path.c_str(), newPath.c_str()) != 0) {
        throw FileIoException("Cannot rename file " + path + ": " + Reason());
    }
    return 0;
}

void FileHelper::RequireOpen() const
{
    if (descriptor < 0) {
        throw FileIoException("File '" + path + "' was not open");
    }
}

void FileHelper::SetPosition(uint64_t position) const
{
    RequireOpen();
    // off_t is signed, so a larger value would turn into a negative offset.
    if (position > static_cast<uint64_t>(INT64_MAX)) {
        throw FileIoException("Error on positioning file '" + path + "': " + Reason(EINVAL));
    }
    if (lseek(descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
        throw FileIoException("Error on positioning file '" + path + "': " + Reason());
    }
}

// `readCall` receives the place to fill, the length wanted and the number of bytes already read.
// Interrupted calls are repeated and short ones continued, so a result below `size` means the file
// ended: asking for 10 bytes when 4 are left returns 4.
template <class ReadCall>
int64_t FileHelper::ReadUntilEnd(void* buffer, uint64_t size, ReadCall readCall) const
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < size) {
        const ssize_t got = readCall(bytes + done, std::min(size - done, maxTransfer), done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileIoException("Error on reading from file: " + path + ": " + Reason());
        }
        if (got == 0) {
            break;
        }
        done += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t FileHelper::Read(void* buffer, uint64_t size) const
{
    RequireOpen();
    // This overload reads from the descriptor's own offset and moves it on, so the count of bytes
    // done isn't needed.
    return ReadUntilEnd(buffer, size, [this](unsigned char* into, uint64_t length, uint64_t) {
        return read(descriptor, into, length);
    });
}

int64_t FileHelper::Read(void* buffer, uint64_t position, uint64_t size) const
{
    RequireOpen();
    return ReadUntilEnd(buffer, size, [this, position](unsigned char* into, uint64_t length, uint64_t done) {
        // pread neither uses nor moves the descriptor's offset, so the bytes done have to be added
        // here; otherwise a continued read would fetch the same part again.
        return pread(descriptor, into, length, static_cast<off_t>(position + done));
    });
}

// Reads a little-endian number whatever the byte order of the machine. `width` must not exceed the
// 8 bytes of the array. The result is built in the member `value`, so this changes the object,
// unlike Read.
uint64_t FileHelper::ReadNumber(uint64_t position, unsigned width)
{
    unsigned char bytes[8] = {};
    if (Read(bytes, position, width) != static_cast<int64_t>(width)) {
        throw FileIoException("Error on reading from file: " + path + ": unexpected end of file");
    }
    value = 0;
    // Goes from the last byte to the first: for 34 12 in hex the value is first 0x12, then 0x1234.
    for (unsigned i = width; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

uint8_t FileHelper::GetUInt8(uint64_t position)
{
    return static_cast<uint8_t>(ReadNumber(position, 1));
}

uint16_t FileHelper::GetUInt16(uint64_t position)
{
    return static_cast<uint16_t>(ReadNumber(position, 2));
}

uint32_t FileHelper::GetUInt32(uint64_t position)
{
    return static_cast<uint32_t>(ReadNumber(position, 4));
}

uint64_t FileHelper::GetUInt64(uint64_t position)
{
    return ReadNumber(position, 8);
}

// Copies the range from `from` up to but not including `to`, and appends it at the target's
// current offset; this file's own offset doesn't move. The buffer holds at most 1 MiB, so 2.5 MiB
// go over as 1, 1 and 0.5. If `to` isn't greater than `from`, nothing is copied.
void FileHelper::CopyData(FileHelper& target, uint64_t from, uint64_t to) const
{
    std::vector<unsigned char> chunk(std::min<uint64_t>(to > from ? to - from : 0, 1 << 20));
    for (uint64_t position = from; position < to;) {
        const uint64_t length = std::min<uint64_t>(to - position, chunk.size());
        if (Read(chunk.data(), position, length) != static_cast<int64_t>(length)) {
            throw FileIoException("Error on reading from file: " + path + ": unexpected end of file");
        }
        target.WriteBlock(chunk.data(), length);
        position += length;
    }
}

void FileHelper::WriteBlock(const void* data, uint64_t length)
{
    // Writing to a folder object is silently ignored rather than refused, so callers can treat
    // files and folders alike.
    if (folder) {
        return;
    }
    RequireOpen();
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t done = 0;
    while (done < length) {
        const ssize_t written = write(descriptor, bytes + done, std::min(length - done, maxTransfer));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes sets no errno and would keep the loop turning forever, so it is
        // reported as EIO.
        if (written <= 0) {
            throw FileIoException("Error on writing to file: " + path + ": " + Reason(written < 0 ? errno : EIO));
        }
        done += static_cast<uint64_t>(written);
    }
}

// Writes real zeros in blocks of up to 64 KiB: 150000 bytes go out as 65536, 65536 and 18928. With
// length 0 no write is made.
void FileHelper::AddBlankArea(uint64_t length)
{
    const std::vector<unsigned char> zeros(std::min<uint64_t>(length, 1 << 16), 0);
    for (uint64_t done = 0; done < length;) {
        const uint64_t part = std::min<uint64_t>(length - done, zeros.size());
        WriteBlock(zeros.data(), part);
        done += part;
    }
}

int64_t FileHelper::ReadXAttr(const std::string& name, std::vector<unsigned char>& buffer) const
{
    const std::string message = "Cannot read xattr '" + name + "' of '" + path + "':";
    // The first call, without a buffer, asks for the size. A failure here is reported as not
    // found, whatever its cause; a failure of the second call is an I/O error.
    const ssize_t size = signature_platform::GetExtendedAttribute(path, name, nullptr, 0);
    if (size < 0) {
        throw FileNotFoundException(message + Reason());
    }
    std::vector<unsigned char> value(static_cast<size_t>(size));
    const ssize_t got = signature_platform::GetExtendedAttribute(path, name, value.data(), value.size());
    if (got < 0) {
        throw FileIoException(message + Reason());
    }
    // The value may have shrunk between the two calls, so the length of the second one counts.
    // `buffer` is replaced at the very end and keeps its old content on failure.
    value.resize(static_cast<size_t>(got));
    buffer = std::move(value);
    return got;
}

std::list<std::string> FileHelper::ListXAttrs() const
{
    const std::string message = "Cannot read xattr list of '" + path + "':";
    const ssize_t size = signature_platform::ListExtendedAttributes(path, nullptr, 0);
    if (size < 0) {
        throw FileIoException(message + Reason());
    }
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = size == 0 ? 0 : signature_platform::ListExtendedAttributes(path, names.data(), names.size());
    if (got < 0) {
        throw FileIoException(message + Reason());
    }
    std::list<std::string> result;
    // The names lie back to back, each closed by a zero byte: "user.a" and "user.b" take 14 bytes,
    // and `start` goes 0, 7, 14. strnlen keeps a last name without its zero byte from running past
    // the data.
    for (ssize_t start = 0; start < got;) {
        const char* begin = names.data() + start;
        const size_t length = strnlen(begin, static_cast<size_t>(got - start));
        result.emplace_back(begin, length);
        start += static_cast<ssize_t>(length) + 1;
    }
    return result;
}

void FileHelper::RemoveXAttr(const std::string& name) const
{
    if (signature_platform::RemoveExtendedAttribute(path, name) != 0) {
        throw FileIoException("Cannot remove '" + name + "' xattr of '" + path + "':" + Reason());
    }
}

void FileHelper::WriteXAttr(const std::string& name, const void* data, size_t size) const
{
    if (signature_platform::SetExtendedAttribute(path, name, data, size) != 0) {
        throw FileIoException("Cannot write " + std::to_string(size) + " bytes into " + name + "' xattr of '" + path +
                              "':" + Reason());
    }
}

int64_t FileHelper::GetSize(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw FileIoException("Cannot get size of '" + path + "':" + Reason());
    }
    // A folder counts as 0, because the size stat gives for one depends on the file system.
    return S_ISDIR(status.st_mode) ? 0 : static_cast<int64_t>(status.st_size);
}

int64_t FileHelper::GetModificationTime(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw FileIoException("Cannot get modification time of '" + path + "':" + Reason());
    }
    return static_cast<int64_t>(status.st_mtime);
}

// A file counts as existing when it can be opened for reading, so one without read permission is
// reported as absent. A folder counts even when it cannot be opened.
bool FileHelper::IsExist(const std::string& path)
{
    const int fd = OpenReadOnly(path);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    return IsFolder(path);
}

bool FileHelper::IsFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Unlike ContainingFolder, a bare name gives an empty string here, not ".".
std::string FileHelper::GetFilePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileHelper::GetFileName(const std::string& path, char separator)
{
    const size_t slash = path.rfind(separator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileHelper::GetFileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// Besides wildcards, an empty path or one ending in a slash counts as a pattern, since neither
// names a single file.
bool FileHelper::IsPattern(const std::string& path)
{
    if (path.find_first_of("?*") != std::string::npos) {
        return true;
    }
    return path.empty() || path.back() == '/';
}

// Tries the resolved path first, then the executable's folder if asked. When neither exists the
// path comes back unchanged, so a result is no proof that the file is there.
std::string FileHelper::GetFullName(const std::string& path, bool besideExecutable)
{
    const std::string resolved = GetSystemFullPath(path);
    if (!resolved.empty() && IsExist(resolved)) {
        return resolved;
    }
    if (besideExecutable) {
        const std::string candidate = GetExecutableDirectory() + path;
        if (IsExist(candidate)) {
            return candidate;
        }
    }
    return path;
}

std::string FileHelper::GetSystemFullPath(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, so it must be released with
    // free. A path that cannot be resolved gives an empty string.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string FileHelper::GetExecutableDirectory()
{
    const std::string executable = signature_platform::ExecutablePath();
    const size_t slash = executable.rfind('/');
    // The trailing slash is kept, because GetFullName appends the path directly.
    return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

std::string FileHelper::GetWorkingDirectory()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string("/") : current.string() + "/";
}

void FileHelper::InheritParentPermissions(const std::string& path)
{
    std::string normalised = path;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    const std::string parent = ContainingFolder(normalised);
    struct stat status {};
    if (stat(parent.c_str(), &status) != 0) {
        throw FileIoException("Cannot read permissions of folder '" + parent + "': " + Reason());
    }
    // chmod ignores the process umask, so the file gets exactly the folder's read and write bits.
    if (chmod(path.c_str(), status.st_mode & fileModeBits) != 0) {
        throw FileIoException("Cannot restore permissions for file '" + path + "': " + Reason());
    }
}

int FileHelper::CreateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) != 0) {
        throw FileIoException("Cannot create directory " + path + ": " + Reason());
    }
    return 0;
}

int FileHelper::RenameFolder(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) != 0) {
        throw FileIoException("Cannot rename folder " + to + ": " + Reason());
    }
    return 0;
}

int FileHelper::Remove(const std::string& path)
{
    // The C library's remove also deletes a folder, provided it is empty.
    if (remove(path.c_str()) != 0) {
        throw FileIoException("Cannot remove file " + path + ": " + Reason());
    }
    return 0;
}

void FileHelper::GetFolderContent(std::list<std::string>& list, const std::string& folder)
{
    // Names are appended to what the list already holds and are relative to `folder`. If the
    // folder cannot be opened, the list stays as it was.
    ProcessFolder(&list, folder, "", CollectFiles);
}

void FileHelper::DeleteFolder(const std::string& folder)
{
    ProcessFolder(nullptr, folder, "", DeleteAll);
}

void FileHelper::ProcessFolder(std::list<std::string>* list, const std::string& folder, const std::string& prefix,
                               int action)
{
    // O_NOFOLLOW applies to the starting folder too: if its last component is a link, the open
    // fails and the tree behind it is not walked.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Nothing to list is no error; a folder that is there but cannot be
        // deleted is.
        if (action == DeleteAll && errno != ENOENT) {
            throw FileIoException("Cannot delete directory " + folder + ": " + Reason());
        }
        return;
    }
    WalkFolder(fd, folder, prefix, action, list);
    // The walk has emptied the folder but holds no descriptor of its parent, so the folder itself
    // is removed by path.
    if (action == DeleteAll && rmdir(folder.c_str()) != 0) {
        throw FileIoException("Cannot delete directory " + folder + ": " + Reason());
    }
}

// This and the functions below take std::string paths and pass on the raw result, so callers check
// for a negative value and read errno instead of catching an exception.
int statWrapper(const std::string& path, struct stat* status)
{
    return stat(path.c_str(), status);
}

int openWrapper(const std::string& path, int flags, mode_t mode)
{
    // `mode` matters only when the flags can create a file; the umask is then taken off it.
    return open(path.c_str(), flags, mode);
}

int removeWrapper(const std::string& path)
{
    return remove(path.c_str());
}

int rmdirWrapper(const std::string& path)
{
    return rmdir(path.c_str());
}

int mkdirWrapper(const std::string& path)
{
    return mkdir(path.c_str(), 0777);
}
