#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient::UI {

// The payloads a run is downloading and which of them have arrived, so that
// the download bar counts only what is done: it is not full, and names no
// total that the downloaded bytes have reached, while a payload is missing
// (one tried again after a failure, or not begun yet).
class PayloadTally {
public:
    struct Bar {
        double percentage = 0.0;
        // False while a payload is missing and the bytes so far have
        // reached the total the download knows of: that total is not the
        // whole.
        bool totalKnown = true;
    };

    // A batch of downloads begins (again): these payloads are to come.
    void Started(const QStringList& urls);
    // One payload has arrived whole.
    void Arrived(const QString& url);
    void Clear();
    bool Missing() const { return !missing.isEmpty(); }

    // The bar for `current` bytes of `total`.
    Bar Shown(quint64 current, quint64 total) const;

private:
    QSet<QString> missing;
};

} // namespace ZolvaInstaller::InstallClient::UI
