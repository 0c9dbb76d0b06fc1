// The support message of the failure page as the window reads it, with the
// shipped English texts: whatever the log folder's name holds, its link
// opens that folder, by mouse and by keyboard, and the name shows as text.
#include "installclient/facade/support_message.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

namespace support_message_test {
namespace {

using ZolvaInstaller::InstallClient::SupportMessage;

struct Anchor {
    QString href;
    QString text;
};

// The links of the rich text as the window's text element parses it.
QList<Anchor> AnchorsOf(const QTextDocument& document)
{
    QList<Anchor> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isAnchor()) {
                continue;
            }
            if (!anchors.isEmpty() && anchors.last().href == format.anchorHref() &&
                fragment.fragment().position() > 0) {
                anchors.last().text += fragment.fragment().text();
            } else {
                anchors.append({format.anchorHref(), fragment.fragment().text()});
            }
        }
    }
    return anchors;
}

// The addresses as the window's keyboard handling finds them in the text
// (ArbitraryHtmlText.qml), without any decoding.
QStringList KeyboardLinksOf(const QString& html)
{
    static const QRegularExpression pattern(R"re(<a\s[^>]*href\s*=\s*("([^"]*)"|'([^']*)'))re",
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (auto match = pattern.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        links << (found.capturedStart(2) >= 0 ? found.captured(2) : found.captured(3));
    }
    return links;
}

class SupportMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(texts.load(QStringLiteral(ZOLVA_WINDOW_TEXTS)));
        QCoreApplication::installTranslator(&texts);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&texts); }

    QTranslator texts;
};

TEST_F(SupportMessageTest, TheLogFolderLinkOpensThatFolderAndItsNameCannotBecomeMarkup)
{
    const QStringList folders = {
        "/tmp/user/logs",
        "/tmp/with space/and  two",
        "/tmp/a&b/&amp;",
        "/tmp/<b>bold</b>/<img src=x>",
        "/tmp/#fragment/x",
        "/tmp/100%/%20/%zz",
        "/tmp/\"double\"/'single'",
        "/tmp/?query=1/;semi",
        "/tmp/Überprüfung/日本語/ü",
        "/tmp/back\\slash/+plus/=eq",
        "/tmp/\">injected<a href=\"https://elsewhere.example/\">x</a>",
    };
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString html = SupportMessage::Text(folder, false);
        QTextDocument document;
        document.setHtml(html);

        // The English text with the folder's name as it is, and nothing
        // but the three links.
        EXPECT_EQ(document.toPlainText(), "The installation did not complete. The log files are in the folder " +
                                              folder +
                                              ". For help, visit the community forum or, with priority support, "
                                              "open a request in the service centre.");
        const QList<Anchor> anchors = AnchorsOf(document);
        ASSERT_EQ(anchors.size(), 3) << html.toStdString();
        EXPECT_EQ(anchors.at(0).text, folder);
        const QUrl clicked(anchors.at(0).href);
        EXPECT_TRUE(clicked.isLocalFile()) << anchors.at(0).href.toStdString();
        EXPECT_EQ(clicked.toLocalFile(), folder) << anchors.at(0).href.toStdString();
        EXPECT_EQ(QUrl(anchors.at(1).href).scheme(), "https");
        EXPECT_EQ(QUrl(anchors.at(2).href).scheme(), "https");

        // Tab and Enter open what a click opens.
        const QStringList keyed = KeyboardLinksOf(html);
        ASSERT_EQ(keyed.size(), 3) << html.toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(QUrl(keyed.at(i)), QUrl(anchors.at(i).href)) << keyed.at(i).toStdString();
        }

        // The console's names the folder as it is.
        EXPECT_TRUE(SupportMessage::Text(folder, true).contains(" folder " + folder + ". "));
    }
}

// Each action's message, in the window and on the console, says which
// action did not complete.
TEST_F(SupportMessageTest, TheMessageNamesTheActionThatDidNotComplete)
{
    using Mode = ZolvaInstaller::Core::InstallMode;
    const std::pair<Mode, QString> actions[] = {{Mode::Install, "installation"}, {Mode::Modify, "modification"},
                                                {Mode::Repair, "repair"},         {Mode::Remove, "removal"},
                                                {Mode::Download, "download"},     {Mode::None, "installation"}};
    for (const auto& [mode, action] : actions) {
        const QString opening = "The " + action + " did not complete. The log files are in the folder /tmp/logs.";
        QTextDocument document;
        document.setHtml(SupportMessage::Text("/tmp/logs", false, mode));
        EXPECT_TRUE(document.toPlainText().startsWith(opening)) << document.toPlainText().toStdString();
        EXPECT_EQ(AnchorsOf(document).size(), 3) << action.toStdString();
        EXPECT_TRUE(SupportMessage::Text("/tmp/logs", true, mode).startsWith(opening)) << action.toStdString();
    }
}

} // namespace
} // namespace support_message_test
