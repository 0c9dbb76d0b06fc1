#pragma once

#include <QString>
#include <QTextDocument>

namespace ZolvaInstaller::Testing {

// What a user reads of a rich text: the words Qt's rich-text parser (the
// one a Text item in rich-text format uses) shows of it, without markup.
inline QString RenderedText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace ZolvaInstaller::Testing
