#pragma once

// Whether an installer window has settled for a screenshot, and the screen
// the screenshots are taken on: shared by the screenshot tool and the walk
// through the real program.
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace ZolvaInstaller::Testing {

// A running busy indicator fades its spinner in.
inline bool FadedIn(const QQuickItem& item)
{
    if (item.inherits("QQuickBusyIndicator") && item.property("running").toBool()) {
        const auto* spinner = item.property("contentItem").value<QQuickItem*>();
        if (spinner && spinner->opacity() < 1) {
            return false;
        }
    }
    const QList<QQuickItem*> children = item.childItems();
    return std::all_of(children.begin(), children.end(), [](const QQuickItem* child) { return FadedIn(*child); });
}

// Every popup shown has finished opening, every busy indicator has faded in
// and no picture or page is still loading.
inline bool WindowSettled(QQuickWindow& window)
{
    if (!FadedIn(*window.contentItem())) {
        return false;
    }
    for (QObject* object : window.findChildren<QObject*>()) {
        if (object->inherits("QQuickPopup") && object->property("visible").toBool() &&
            !object->property("opened").toBool()) {
            return false;
        }
        if (object->inherits("QQuickImageBase") && object->property("status").toInt() == 2) {
            return false;
        }
    }
    const auto* content = window.property("content").value<QObject*>();
    return !content || content->property("status").toInt() != 2;
}

// The configuration of an offscreen screen larger than the window, so that
// the window gets its default size of 1280 x 720; null when it cannot be
// written. Give it to the platform as "offscreen:configfile=<file name>".
inline std::unique_ptr<QTemporaryFile> WriteLargeOffscreenScreen()
{
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/zolva-screen-XXXXXX.json");
    if (!file->open()) {
        return nullptr;
    }
    file->write(R"({"screens": [{"name": "zolva", "x": 0, "y": 0, "width": 1920, "height": 1080,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file->flush();
    return file;
}

} // namespace ZolvaInstaller::Testing
