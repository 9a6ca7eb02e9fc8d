/*
 * Steps through an ADIF buffer tag by tag, using AdifText to recognise tags and taking each
 * field's value from its declared length. Between calls the walker keeps the next tag's position
 * and the last ">" it found, so each call resumes where the previous one stopped without scanning
 * the same bytes again.
 */
#include "adif/AdifTagWalker.h"

#include "adif/AdifText.h"

#include <cstring>

namespace {

// Unlike AdifText::isBlank, 0x7f counts as text here; an empty range is blank.
bool blankBetween(QByteArrayView buffer, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (uchar(buffer[i]) > 0x20)
            return false;
    return true;
}

// The declared length: digits between blanks; -1 when there is none or it is no number.
qint64 parseLength(QByteArrayView spec, qint64 limit)
{
    spec = AdifText::trimmed(spec);
    if (spec.isEmpty())
        return -1;
    qint64 n = 0;
    for (char c : spec) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
        // Example: limit 100 and "999" return 101 at the third digit, which also keeps n from
        // overflowing.
        if (n > limit)
            return limit + 1; // runs past the end whatever the rest says
    }
    return n;
}

} // namespace

bool AdifTagWalker::next(AdifTag &tag)
{
    const qsizetype size = m_buffer.size();
    const char *data = m_buffer.data();
    for (;;) {
        // -2 means the next tag is still unknown; a remembered -1 ends the walk at once.
        const qsizetype lt = m_nextTag != -2 ? m_nextTag : AdifText::findTag(m_buffer, m_pos);
        m_nextTag = -2;
        if (lt < 0) {
            m_pos = size;
            return false;
        }
        const QByteArrayView name = AdifText::tagNameAt(m_buffer, lt);
        qsizetype p = name.data() + name.size() - data;
        // tagNameAt found ":" or ">" after these blanks, so p stays inside the buffer.
        while (AdifText::isBlank(data[p]))
            ++p;
        // The ">" found for an earlier tag is this tag's too when it lies at or after p
        // (a skipped tag's did); searching again would scan those bytes once per tag.
        if (m_gt < p) {
            const void *gtHit = std::memchr(data + p, '>', size_t(size - p));
            if (!gtHit) {
                m_pos = size;
                return false;
            }
            m_gt = static_cast<const char *>(gtHit) - data;
        }
        const qsizetype gt = m_gt;
        const qsizetype following = AdifText::findTag(m_buffer, lt + 1);
        // A tag starting before this ">" means this one never closed; the walk resumes at that
        // tag.
        if (following >= 0 && following < gt) {
            m_pos = following;
            m_nextTag = following;
            continue;
        }
        m_pos = gt + 1;
        m_nextTag = following;
        tag.name = name;
        tag.value = QByteArrayView();
        if (AdifText::nameIs(name, "EOR")) {
            tag.kind = AdifTag::Kind::EndOfRecord;
            return true;
        }
        if (data[p] != ':') {
            tag.kind = AdifTag::Kind::Other;
            return true;
        }

        tag.kind = AdifTag::Kind::Field;
        const qsizetype specStart = p + 1;
        // A second ":" ends the length; any type letter after it is not read.
        const void *colon = std::memchr(data + specStart, ':', size_t(gt - specStart));
        const qsizetype specEnd = colon ? static_cast<const char *>(colon) - data : gt;
        const qsizetype valueStart = gt + 1;
        const qsizetype limit = following >= 0 ? following : size;
        const qint64 length = parseLength(m_buffer.sliced(specStart, specEnd - specStart), size);
        // Example: "<NAME:4>Café<EOR>" with é as two bytes: four bytes leave one byte before EOR,
        // but four characters reach it, so the value is all five bytes.
        if (length >= 0 && length <= limit - valueStart) {
            qsizetype end = valueStart + length;
            if (!blankBetween(m_buffer, end, limit)) {
                const qsizetype charEnd = AdifText::utf8Advance(m_buffer, valueStart, length);
                if (charEnd >= 0 && charEnd <= limit && blankBetween(m_buffer, charEnd, limit))
                    end = charEnd;
            }
            tag.value = m_buffer.sliced(valueStart, end - valueStart);
        } else if (following >= 0) {
            tag.value = m_buffer.sliced(valueStart, following - valueStart);
        }
        m_pos = limit;
        return true;
    }
}
