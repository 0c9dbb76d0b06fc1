#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallClient::UI {

class TextToken;

using TextTokens = QList<std::shared_ptr<TextToken>>;

// A text in the restricted link form (plain words, anchors and "<br>" as the
// only line break) cut into paragraphs at each break, each paragraph a list
// of tokens that QML lays out word by word, so every link is an item of its
// own.
class HtmlTextModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles { WordsRole = Qt::UserRole + 204 };

    static const QString htmlLinkOpenTagStart;
    static const QString htmlLinkOpenTagEnd;
    static const QString htmlLinkCloseTag;
    static const QString htmlLineBreak;

    explicit HtmlTextModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the paragraphs by those of `text`, as a model reset, so an
    // attached view shows the new text.
    void Initialize(const QString& text);

    // The tokens of `text`: one per space-separated word outside anchors and
    // one per anchor (its whole text and its address); text is neither
    // unescaped nor stripped of inner tags.
    static TextTokens Parse(const QString& text);

private:
    QList<TextTokens> paragraphs;
};

} // namespace ZolvaInstaller::InstallClient::UI
