#pragma once

#include "core/core_exception.h"
#include "manifestloader/manifest_file_loading.h"

#include <QString>

#include <exception>
#include <memory>

namespace ZolvaInstaller {

// Reading a manifest that the system wrote itself and writes again (the
// session and the shared manifest), so that a file that cannot be read is
// never silently overwritten: it is kept aside, renamed with the suffix
// ".corrupt" (".corrupt.1", ".corrupt.2", ... when that name is taken), and
// an error line says why before the caller starts a new document.
class OwnManifestFile {
public:
    enum class State {
        Loaded,    // the file was read; `manifest` holds it
        Missing,   // there is no file
        KeptAside, // it could not be read and now lies at `keptAsidePath`
        // It could not be read nor be renamed; it is still in its place, and
        // the caller must not write over it.
        Unreadable,
    };

    template <class T> struct Result {
        std::unique_ptr<T> manifest;
        State state = State::Missing;
        QString keptAsidePath;
    };

    // Reads `path` with the plain entry point (no integrity check). `tag`
    // starts the error line, as in "<Session>". Whatever the reading throws
    // means "cannot be read". The header of T's converter must be included
    // where this is used (session_manifest_converters.h,
    // shared_manifest_converters.h).
    template <class T> static Result<T> Read(const QString& path, const QString& tag)
    {
        Result<T> result;
        if (!Exists(path)) {
            return result;
        }
        try {
            result.manifest = ManifestFileLoading::FromFile<T>(path);
            result.state = State::Loaded;
        } catch (const Core::CoreException& e) {
            SetAside(result, path, e.GetReason(), tag);
        } catch (const std::exception& e) {
            SetAside(result, path, QString::fromUtf8(e.what()), tag);
        }
        return result;
    }

    // Whether anything (a link included) has this name.
    static bool Exists(const QString& path);
    // Renames the unreadable file at `path` to a free ".corrupt" name and
    // logs an error line with `reason`; returns the new path, or empty (also
    // logged) when the rename failed.
    static QString KeepAside(const QString& path, const QString& reason, const QString& tag);

private:
    template <class T>
    static void SetAside(Result<T>& result, const QString& path, const QString& reason, const QString& tag)
    {
        result.keptAsidePath = KeepAside(path, reason, tag);
        result.state = result.keptAsidePath.isEmpty() ? State::Unreadable : State::KeptAside;
    }
};

} // namespace ZolvaInstaller
