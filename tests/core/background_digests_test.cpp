#include "core/archive/background_digests_p.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <vector>

using ZolvaInstaller::Core::Archive::BackgroundDigests;

namespace background_digests_test {
namespace {

QByteArray Content(int index, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        data[i] = char((i * 31 + index * 7) >> 3);
    }
    return data;
}

QByteArray Sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Files handed over in pieces as an extraction does: many small ones (far
// more than one wake-up of the hashing thread takes), empty ones, large ones
// that fill the queue to its bound so that the writer waits (a small bound
// and the default one), one with a hole and one whose data comes out of
// order. Each gets the digest of its content, by number, or none.
class BackgroundDigestsTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BackgroundDigestsTest, EveryFileGetsItsDigestWhateverTheBatchesAndTheWaits)
{
    struct Expected {
        std::size_t number;
        QByteArray digest;
    };
    std::vector<Expected> expected;
    BackgroundDigests hashes(GetParam());
    const auto add = [&](const QByteArray& content, qsizetype piece) {
        const std::size_t number = hashes.Begin();
        for (qsizetype at = 0; at < content.size(); at += piece) {
            hashes.Add(content.constData() + at, size_t(std::min(piece, content.size() - at)), at);
        }
        hashes.Finish(content.size(), true);
        expected.push_back({number, Sha256Hex(content)});
    };
    for (int i = 0; i < 1000; ++i) {
        add(Content(i, i % 7 == 0 ? 0 : 100 + i * 13), 4096);
    }
    add(Content(1, 40 << 20), 1 << 20);
    add(Content(4, 300 << 10), 64 << 10);

    const QByteArray tail = Content(2, 1000);
    std::size_t number = hashes.Begin();
    hashes.Add(tail.constData(), size_t(tail.size()), 5000);
    hashes.Finish(8000, true);
    expected.push_back({number, Sha256Hex(QByteArray(5000, '\0') + tail + QByteArray(2000, '\0'))});

    number = hashes.Begin();
    hashes.Add(tail.constData(), 500, 500);
    hashes.Add(tail.constData(), 500, 0);
    hashes.Finish(1000, true);
    expected.push_back({number, QByteArray()});

    number = hashes.Begin();
    hashes.Add(tail.constData(), size_t(tail.size()), 0);
    hashes.Finish(tail.size(), false);
    expected.push_back({number, QByteArray()});

    const std::vector<QByteArray>& results = hashes.Results();
    ASSERT_EQ(results.size(), expected.size());
    for (const Expected& file : expected) {
        EXPECT_EQ(results[file.number], file.digest) << "file " << file.number;
    }

    // More files after the results were read are hashed too.
    add(Content(3, 10), 4096);
    EXPECT_EQ(hashes.Results().back(), Sha256Hex(Content(3, 10)));
}

INSTANTIATE_TEST_SUITE_P(QueueBounds, BackgroundDigestsTest, ::testing::Values(std::size_t(16 << 10), 32u << 20));

} // namespace
} // namespace background_digests_test
