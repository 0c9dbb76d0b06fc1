// What the user interface shows besides the components: splash screen,
// icons, the licence text and its copy, the support message, the proxy and
// the URL replacement of the download manager.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "datamodel/display/display.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "downloadmanager/i_download_manager.h"
#include "installclient/engine/component_graph.h"
#include "installclient/facade/splash_screen_resource.h"
#include "installclient/facade/support_message.h"
#include "installclient/package/product.h"
#include "installclient/proxy.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Whether anything, a dangling link included, is at `path`.
bool EntryExists(const QString& path)
{
    // Any lstat failure counts as absent, a missing parent folder or one that may not be searched
    // included. The exclusive open in WriteToNewFile has the last word on whether the name is
    // free.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Writes `data` to a new file at `target`. The target is created
// exclusively and without following a link, so nothing that appeared there
// meanwhile is overwritten or written through. A partial file is removed.
bool WriteToNewFile(const QByteArray& data, const QString& target, int& errorCode)
{
    // O_EXCL makes the open fail when the name exists, which closes the gap between the caller's
    // EntryExists check and this call. The umask narrows the mode: 022 leaves 0644, 077 gives
    // 0600.
    const int descriptor =
        ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        // Nothing is unlinked here, because this call created no file and whatever holds the name
        // belongs to someone else.
        errorCode = int(QFileDevice::OpenError);
        return false;
    }
    QFile output;
    // AutoCloseHandle passes the descriptor to `output`, whose close() then ends it. When this
    // open fails the descriptor is still ours, so it is closed by hand and the new, empty file is
    // removed.
    if (!output.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        errorCode = int(output.error());
        ::unlink(QFile::encodeName(target).constData());
        return false;
    }
    // write() may only fill a buffer, so it is flush() that brings out a failure such as a full
    // disk. Empty data passes (0 == 0) and leaves an empty file.
    const bool written = output.write(data) == data.size() && output.flush();
    // Read before close(), which may reset the error.
    errorCode = int(output.error());
    output.close();
    if (!written) {
        ::unlink(QFile::encodeName(target).constData());
        // A short write need not set an error, so one is supplied: a false result is not to come
        // with a code that says NoError.
        if (errorCode == int(QFileDevice::NoError)) {
            errorCode = int(QFileDevice::WriteError);
        }
    }
    return written;
}

} // namespace

// The first source that gives an image wins: the active product's display, then the installer
// manifest's. The pair is the image source and its scale factor.
std::pair<QString, int> Installer::GetSplashScreen() const
{
    std::pair<QString, int> splash;
    if (activeProduct) {
        const DataModel::UnifiedPackageManifest* manifest = activeProduct->GetProductManifest();
        if (manifest) {
            // Without variables: a product's splash screen serves only as
            // Base64 data.
            const DataModel::MediaResource resource =
                manifest->GetDisplay().GetCurrentLocalizedResource().GetSplashScreen();
            if (readSplashscreenFromResource(resource, splash, nullptr)) {
                Log::LogInfo(QString("Product splashscreen is read for '%1'").arg(manifest->GetId()));
                return splash;
            }
            Log::LogInfo(QString("Product splashscreen is absent for '%1'").arg(manifest->GetId()));
        } else {
            Log::LogWarning("NULL product manifest while reading product splashscreen");
        }
    }
    Log::LogInfo("Reading common splashscreen...");
    if (installerManifest) {
        const DataModel::MediaResource resource =
            installerManifest->GetDisplay().GetCurrentLocalizedResource().GetSplashScreen();
        // Here the variables are passed, so a file name can serve as well. With null
        // `metaVariables` only Base64 data counts, as for a product.
        if (readSplashscreenFromResource(resource, splash, metaVariables.get())) {
            Log::LogInfo(QString("Common splashscreen is read from '%1'").arg(installerManifest->GetId()));
            return splash;
        }
    }
    Log::LogInfo("No splashscreen has been found");
    // A new pair rather than `splash`, because a failed read leaves its own scale there: a
    // resource with scale 150 and no image would otherwise give 150 instead of 100.
    return {QString(), 100};
}

// The icons that exist as files, in manifest order. An unusable entry costs only itself, and the
// list is empty when there is no manifest or nothing to resolve names with.
QStringList Installer::GetInstallerIcon() const
{
    Log::LogInfo("Reading icons from installer manifest...");
    QStringList icons;
    if (!installerManifest || !metaVariables) {
        return icons;
    }
    for (const DataModel::MediaResource& icon : installerManifest->GetDisplay().GetIcons()) {
        if (icon.GetFileName().isEmpty()) {
            continue;
        }
        bool resolved = false;
        const QString path = metaVariables->ResolveAllNames(icon.GetFileName(), resolved);
        if (!resolved) {
            Log::LogWarning(QString("Cannot resolve Icon filename '%1'.").arg(path));
        } else if (path.isEmpty()) {
            Log::LogWarning("Icon filename is absent.");
        } else if (QFileInfo(path).isFile()) {
            icons.append(path);
            Log::LogInfo(QString("Icon filename '%1' is provided.").arg(path));
        } else {
            Log::LogWarning("Icon filename is provided, but the file does not exist.");
        }
    }
    return icons;
}

// Throws without an active product or its manifest, so callers get either an exception or a name.
// The name may be empty, which ReadEula takes to mean that the text is in the manifest.
QString Installer::GetEulaFilename() const
{
    if (!activeProduct) {
        throw Core::InvalidOperationException(
            "<Installer>: Attempt to read product license extension with NULL active product.");
    }
    const DataModel::UnifiedPackageManifest* manifest = activeProduct->GetProductManifest();
    if (!manifest) {
        throw Core::InvalidOperationException(
            "<Installer>: NULL product manifest while reading product license extension");
    }
    const QString name = manifest->GetDisplay().GetCurrentLocalizedResource().GetLicenseText().GetFileName();
    const ComponentGraph* graph = activeProduct->GetGraph();
    // The variables belong to the root component of the product's graph. Until there is such a
    // root the name is returned as written, its variables not replaced.
    if (graph && graph->root && graph->root->metaVariables) {
        return MetaVariables::Render(name, *graph->root->metaVariables);
    }
    return name;
}

// Fills `data` with the raw licence bytes, from the named file or else from the manifest. When it
// returns false, `data` is as the caller left it.
bool Installer::ReadEula(QByteArray& data) const
{
    const QString fileName = GetEulaFilename();
    // This line needs no null checks only because GetEulaFilename has already thrown for a missing
    // product or manifest, so it has to stay after that call.
    const QString productId = activeProduct->GetProductManifest()->GetId();
    if (!fileName.isEmpty()) {
        Log::LogInfo(QString("Reading license text for product '%1' from file '%2'...").arg(productId, fileName));
        QFile file(fileName);
        // A named file that cannot be opened ends the search. The inline text is tried only when
        // no name is given.
        if (!file.open(QIODevice::ReadOnly)) {
            Log::LogWarning(QString("Cannot open license file '%1'.").arg(fileName));
            return false;
        }
        data = file.readAll();
        return true;
    }
    // The package builder writes the licence into the manifest itself.
    const QString inline64 =
        activeProduct->GetProductManifest()->GetDisplay().GetCurrentLocalizedResource().GetLicenseText().GetBase64();
    if (inline64.isEmpty()) {
        Log::LogWarning(QString("Product '%1' has no license text.").arg(productId));
        return false;
    }
    Log::LogInfo(QString("Reading license text for product '%1' from its manifest...").arg(productId));
    // Without the abort flag Qt skips characters outside the alphabet and returns whatever is
    // left. With it "QUJ$" is an error. toLatin1 turns characters it cannot hold into "?", which
    // is rejected in the same way.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(inline64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        Log::LogWarning(QString("The license text of product '%1' is not valid Base64 data.").arg(productId));
        return false;
    }
    data = *decoded;
    return true;
}

// Reads the licence anew at each call and returns a reference to the member, so a later call
// changes the text that an earlier caller still refers to. Without an active product the id is
// cleared and ReadEula throws.
const QString& Installer::GetEULAText()
{
    eulaText.clear();
    eulaProductId = activeProduct ? activeProduct->GetProductManifest()->GetId() : QString();
    QByteArray data;
    if (ReadEula(data)) {
        eulaText = QString::fromUtf8(data);
        // Text of nothing but white space, such as " \n", becomes empty, so a caller has one test
        // for "no licence".
        if (eulaText.trimmed().isEmpty()) {
            Log::LogWarning(QString("The license text of product '%1' is empty.").arg(eulaProductId));
            eulaText.clear();
        } else {
            Log::LogInfo(QString("License text for product '%1' is read.").arg(eulaProductId));
        }
    }
    return eulaText;
}

// Copies the bytes that ReadEula delivers, not `eulaText`, so the copy is not altered by a
// decoding to text and needs no earlier GetEULAText call.
bool Installer::SaveEulaAs(const QString& path) const
{
    QByteArray data;
    if (!ReadEula(data)) {
        Log::LogWarning("Eula file '{}' is absent", GetEulaFilename());
        return false;
    }
    // Any entry at the target, a link that points nowhere included, stays
    // as it is.
    if (path.isEmpty() || EntryExists(path)) {
        Log::LogWarning(QString("Eula file can't be saved to existing location: '%1'.").arg(path));
        return false;
    }
    // A bare name such as "eula.txt" gives the folder ".", which exists, so nothing is created for
    // it.
    const QString folder = QFileInfo(path).path();
    // A folder that is refused or cannot be made is not reported here. The open in WriteToNewFile
    // then fails for want of the folder, and that ends in the warning below.
    if (!QFileInfo::exists(folder) && !Core::IO::IsPathMaliciousRecursive(folder)) {
        QDir().mkpath(folder);
    }
    int errorCode = 0;
    if (WriteToNewFile(data, path, errorCode)) {
        Log::LogInfo("Eula is saved as '{}'", path);
        return true;
    }
    Log::LogWarning("Cannot save eula file '{}' as '{}': code {}", GetEulaFilename(), path, errorCode);
    return false;
}

QStringList Installer::GetUserInterfaceErrors() const
{
    return Log::GetUserInterfaceErrors();
}

QString Installer::GetUserInterfaceErrorsSupportMessage(bool silent) const
{
    // The message names the folder that holds the current log file, as an absolute path, and
    // `installMode` selects the action it speaks of.
    return SupportMessage::Text(QFileInfo(Log::GetLogFilePath(false)).absoluteDir().absolutePath(), silent,
                                installMode);
}

Proxy* Installer::GetProxy()
{
    // Made at the first call, and later calls return the same object. The facade owns it, so
    // callers must not delete the pointer.
    if (!proxy) {
        proxy = std::make_unique<Proxy>(downloadManager.get());
    }
    return proxy.get();
}

void Installer::SetReplaceUrl(const QString& from, const QString& to)
{
    // A refused call leaves the replacement as it was, so the addresses do not change under a run.
    if (RefusedDuringRun("SetReplaceUrl")) {
        return;
    }
    downloadManager->SetReplaceUrl(from, to);
}

} // namespace ZolvaInstaller::InstallClient
