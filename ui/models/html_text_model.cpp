/*
 * Cuts a text into paragraphs at line breaks and each paragraph into word and link tokens, then
 * offers one row per paragraph. Initialize replaces the rows and calls the static Parse for each
 * piece; Parse can also be used without a model. The model owns the tokens through shared
 * pointers, while data() hands out plain object pointers.
 */
#include "ui/models/html_text_model.h"

#include "ui/models/text_token.h"

#include <QStringView>

namespace ZolvaInstaller::InstallClient::UI {

const QString HtmlTextModel::htmlLinkOpenTagStart = "<a href=\"";
const QString HtmlTextModel::htmlLinkOpenTagEnd = "\">";
const QString HtmlTextModel::htmlLinkCloseTag = "</a>";
const QString HtmlTextModel::htmlLineBreak = "<br>";

namespace {

// Appends one plain token per word of `text`; only U+0020 separates words.
void AppendWords(QStringView text, TextTokens& tokens)
{
    for (const QStringView word : text.split(u' ', Qt::SkipEmptyParts)) {
        tokens.append(std::make_shared<TextToken>(word.toString(), QString()));
    }
}

} // namespace

HtmlTextModel::HtmlTextModel(QObject* parent) : QAbstractListModel(parent) {}

int HtmlTextModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(paragraphs.size());
}

QVariant HtmlTextModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || role != WordsRole || row < 0 || row >= paragraphs.size()) {
        return {};
    }
    QList<QObject*> words;
    words.reserve(paragraphs.at(row).size());
    for (const std::shared_ptr<TextToken>& token : paragraphs.at(row)) {
        // These pointers stay valid only while the paragraph holds its tokens, so a view must drop
        // them when Initialize resets the model.
        words.append(token.get());
    }
    return QVariant::fromValue(words);
}

QHash<int, QByteArray> HtmlTextModel::roleNames() const
{
    return {{WordsRole, "Words"}};
}

void HtmlTextModel::Initialize(const QString& text)
{
    beginResetModel();
    paragraphs.clear();
    // Empty pieces are kept so that blank lines survive: "a<br><br>b" gives three rows, the middle
    // one without words.
    for (const QStringView piece : QStringView(text).split(htmlLineBreak, Qt::KeepEmptyParts)) {
        paragraphs.append(Parse(piece.toString()));
    }
    endResetModel();
}

TextTokens HtmlTextModel::Parse(const QString& text)
{
    const QStringView view(text);
    const qsizetype startLength = htmlLinkOpenTagStart.size();
    const qsizetype endLength = htmlLinkOpenTagEnd.size();
    TextTokens tokens;
    qsizetype position = 0;
    while (true) {
        // For 'see <a href="u">the docs</a> now' the tag starts at 4, the address ends at 14, the
        // link text runs from 16 to 24 and the search resumes at 28. The tokens are "see", "the
        // docs" with address "u", and "now".
        const qsizetype openStart = view.indexOf(htmlLinkOpenTagStart, position);
        if (openStart < 0) {
            break;
        }
        const qsizetype openEnd = view.indexOf(htmlLinkOpenTagEnd, openStart + startLength);
        if (openEnd < 0) {
            break;
        }
        const qsizetype close = view.indexOf(htmlLinkCloseTag, openEnd + endLength);
        if (close < 0) {
            break;
        }
        AppendWords(view.sliced(position, openStart - position), tokens);
        const QStringView url = view.sliced(openStart + startLength, openEnd - openStart - startLength);
        const QStringView linkText = view.sliced(openEnd + endLength, close - openEnd - endLength);
        tokens.append(std::make_shared<TextToken>(linkText.toString(), url.toString()));
        position = close + htmlLinkCloseTag.size();
    }
    // Takes what follows the last complete anchor. An anchor lacking its end is not consumed by
    // the loop, so its raw tag text is split into words here.
    AppendWords(view.sliced(position), tokens);
    return tokens;
}

} // namespace ZolvaInstaller::InstallClient::UI
