#include "core/utils/kept_output.h"

#include <algorithm>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The start of `text` moved past the continuation bytes of a UTF-8
// sequence cut at the front, so that the kept tail decodes cleanly.
qsizetype FirstCharacterStart(const QByteArray& text, qsizetype from)
{
    qsizetype start = from;
    while (start < text.size() && start - from < 3 && (uchar(text[start]) & 0xC0) == 0x80) {
        ++start;
    }
    return start;
}

// The length of `text` cut before a UTF-8 sequence that does not end within it.
qsizetype WholeCharactersLength(const QByteArray& text)
{
    qsizetype length = text.size();
    for (qsizetype back = 1; back <= 3 && back <= text.size(); ++back) {
        const uchar byte = uchar(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed > back) {
            length = text.size() - back;
        }
        break;
    }
    return length;
}

}  // namespace

KeptOutput::KeptOutput(qint64 headBytes, qint64 tailBytes) : headBytes(headBytes), tailBytes(tailBytes) {}

void KeptOutput::Append(const QByteArray& chunk)
{
    total += chunk.size();
    qsizetype used = 0;
    if (head.size() < headBytes) {
        used = qsizetype(std::min<qint64>(headBytes - head.size(), chunk.size()));
        head += chunk.left(used);
    }
    if (used == chunk.size() || tailBytes <= 0) {
        return;
    }
    if (chunk.size() - used >= tailBytes) {
        tail = chunk.right(qsizetype(tailBytes));
        return;
    }
    tail += chunk.mid(used);
    if (tail.size() > 2 * tailBytes) {
        tail.remove(0, tail.size() - qsizetype(tailBytes));
    }
}

qint64 KeptOutput::Dropped() const
{
    return total - head.size() - std::min<qint64>(tail.size(), tailBytes);
}

QByteArray KeptOutput::Text() const
{
    const qint64 dropped = Dropped();
    if (dropped == 0) {
        return head + tail;
    }
    const QByteArray kept = tail.right(qsizetype(tailBytes));
    QByteArray text = head.left(WholeCharactersLength(head));
    text += "\n... (" + QByteArray::number(dropped) + " bytes left out) ...\n";
    text += kept.mid(FirstCharacterStart(kept, 0));
    return text;
}

}  // namespace ZolvaInstaller::Core::Utils
