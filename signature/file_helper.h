#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The signature library's way into the file system: one open descriptor for
// one path, plus path, folder and attribute operations that need no object.
// Every failure throws FileIoException or FileNotFoundException naming the
// step, the path and the system's reason.
class FileHelper {
public:
    enum FolderAction { CollectFiles = 0, DeleteAll = 1 };

    // Opens an existing regular file for reading; a folder gives an object
    // without descriptor whose IsFolder() is true.
    explicit FileHelper(const std::string& path);
    // The path is folder + name (no separator is added). For writing, the
    // file is created or emptied under an exclusive lock.
    FileHelper(const std::string& folder, const std::string& name, bool forReading);
    ~FileHelper();
    FileHelper(const FileHelper&) = delete;
    FileHelper& operator=(const FileHelper&) = delete;

    bool IsFolder() const { return folder; }
    const std::string& GetPath() const { return path; }
    void Close();
    void Remove();
    // Closes the file and renames it; an existing target is replaced atomically.
    int Rename(const std::string& newPath);

    void SetPosition(uint64_t position) const;
    // Reads at the current position until `size` bytes or the end of the file.
    int64_t Read(void* buffer, uint64_t size) const;
    // Reads at `position` (the current position does not move) until `size`
    // bytes or the end of the file.
    int64_t Read(void* buffer, uint64_t position, uint64_t size) const;
    uint8_t GetUInt8(uint64_t position);
    uint16_t GetUInt16(uint64_t position);
    uint32_t GetUInt32(uint64_t position);
    uint64_t GetUInt64(uint64_t position);
    void CopyData(FileHelper& target, uint64_t from, uint64_t to) const;
    void WriteBlock(const void* data, uint64_t length);
    void AddBlankArea(uint64_t length);

    int64_t ReadXAttr(const std::string& name, std::vector<unsigned char>& buffer) const;
    std::list<std::string> ListXAttrs() const;
    void RemoveXAttr(const std::string& name) const;
    void WriteXAttr(const std::string& name, const void* data, size_t size) const;

    static int64_t GetSize(const std::string& path);
    static unsigned GetBufferSize() { return 8192; }
    static int64_t GetModificationTime(const std::string& path);
    static bool IsExist(const std::string& path);
    static bool IsFolder(const std::string& path);
    static std::string GetFilePath(const std::string& path);
    static std::string GetFileName(const std::string& path, char separator = '/');
    static std::string GetFileExtension(const std::string& path);
    static bool IsPattern(const std::string& path);
    static std::string GetFullName(const std::string& path, bool besideExecutable);
    // Canonical absolute path; empty when it cannot be resolved.
    static std::string GetSystemFullPath(const std::string& path);
    static std::string GetExecutableDirectory();
    static std::string GetWorkingDirectory();
    static void InheritParentPermissions(const std::string& path);
    static int CreateFolder(const std::string& path);
    static int RenameFolder(const std::string& from, const std::string& to);
    static int Remove(const std::string& path);
    static void GetFolderContent(std::list<std::string>& list, const std::string& folder);
    static void DeleteFolder(const std::string& folder);
    // Walks the tree below `folder` through descriptors, never following a
    // symbolic link and never changing the working directory.
    static void ProcessFolder(std::list<std::string>* list, const std::string& folder, const std::string& prefix,
                              int action);

private:
    void OpenForReading();
    void RequireOpen() const;
    uint64_t ReadNumber(uint64_t position, unsigned width);
    // Repeats a read call until `size` bytes or the end of the file.
    template <class ReadCall>
    int64_t ReadUntilEnd(void* buffer, uint64_t size, ReadCall readCall) const;

    uint64_t value = 0;
    int descriptor = -1;
    std::string path;
    bool folder = false;
};

// Plain wrappers over single system calls; they return the call's result.
int statWrapper(const std::string& path, struct stat* status);
int openWrapper(const std::string& path, int flags, mode_t mode);
int removeWrapper(const std::string& path);
int rmdirWrapper(const std::string& path);
int mkdirWrapper(const std::string& path);
