#pragma once

// Extended attributes of a path, following symbolic links. Each call returns
// what the system call returns (-1 with errno set on failure). Names are the
// system-neutral ones ("com.example.flag"); the platform puts them where
// the file system keeps user attributes.

#include <string>
#include <sys/types.h>

namespace signature_platform {

ssize_t GetExtendedAttribute(const std::string& path, const std::string& name, void* buffer, size_t size);
// Zero-terminated names, one after the other; with size 0 only the needed size.
ssize_t ListExtendedAttributes(const std::string& path, char* buffer, size_t size);
int SetExtendedAttribute(const std::string& path, const std::string& name, const void* data, size_t size);
int RemoveExtendedAttribute(const std::string& path, const std::string& name);

}  // namespace signature_platform
