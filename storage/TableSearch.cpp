/*
 * Keeps one searched field of a walk as a single byte buffer, with each row's bytes followed by a
 * 0xFF separator, beside the rows' ids and their start offsets, so a search is a byte scan in
 * memory. start(), add() per row and finish() build it. matching() either scans the whole buffer
 * with memmem or re-tests only the previous hits when the new text contains the previous one under
 * the same case rule. A capitalised copy of the buffer is made only when a case-free search needs
 * one. remove(), replace() and insert() patch the buffer, that copy and the offsets in place and
 * forget the previous search.
 */
#include "storage/TableSearch.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A needle holding this byte makes matchAll test rows one by one, since memmem could then match
// across a row's end.
constexpr char Separator = '\xff';

// Without small letters, folding changes nothing, so the buffer can stand for its own folded copy.
bool hasSmallLetter(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Capitals for ASCII letters only, byte by byte: UTF-8 sequences hold no ASCII bytes.
QByteArray folded(QByteArrayView bytes)
{
    // Folding maps byte to byte, so the copy keeps the buffer's length and offsets; "k1abc"
    // becomes "K1ABC".
    QByteArray out(bytes.data(), bytes.size());
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

// The needle must not be empty, since its first byte is read; callers pass a row's length without
// its separator.
bool containsBytes(const char *hay, size_t hayLength, QByteArrayView needle)
{
    const size_t n = size_t(needle.size());
    // Also keeps hayLength - n from wrapping below zero.
    if (n > hayLength)
        return false;
    const char first = needle.front();
    const char *last = hay + (hayLength - n);
    for (const char *p = hay; p <= last; ++p)
        if (*p == first && std::memcmp(p + 1, needle.data() + 1, n - 1) == 0)
            return true;
    return false;
}

} // namespace

void TableSearch::clear()
{
    m_built = false;
    m_field = -1;
    // The memory goes back too: a copy of a big log is tens of megabytes.
    std::vector<qint64>().swap(m_ids);
    std::vector<uint32_t>().swap(m_offsets);
    m_bytes = QByteArray();
    m_folded = QByteArray();
    m_foldedSame = false;
    m_foldedValid = false;
    // With no previous text, the next search scans the whole buffer.
    m_lastText.clear();
    std::vector<uint32_t>().swap(m_lastHits);
}

void TableSearch::start(int field, size_t expectedRows)
{
    clear();
    m_field = field;
    m_ids.reserve(expectedRows);
    m_offsets.reserve(expectedRows + 1);
    // The leading 0 gives m_offsets one more entry than m_ids, so row i always spans m_offsets[i]
    // to m_offsets[i + 1].
    m_offsets.push_back(0);
}

bool TableSearch::add(qint64 id, QByteArrayView value)
{
    // The bound keeps every offset, including the one past the separator, within uint32_t; on
    // false nothing is appended, so m_ids and m_offsets stay in step.
    if (quint64(m_bytes.size()) + quint64(value.size()) + 1 > std::numeric_limits<uint32_t>::max())
        return false;
    m_ids.push_back(id);
    m_bytes.append(value);
    m_bytes.append(Separator);
    m_offsets.push_back(uint32_t(m_bytes.size()));
    return true;
}

void TableSearch::finish()
{
    // What growing left spare goes back: the copy stays while the log is searched.
    m_ids.shrink_to_fit();
    m_offsets.shrink_to_fit();
    m_bytes.squeeze();
    m_built = true;
    // m_foldedValid is false whenever m_foldedSame is true, so the other methods test the two
    // flags separately.
    m_foldedSame = !hasSmallLetter(m_bytes);
    m_foldedValid = false;
}

void TableSearch::foldAll()
{
    if (m_foldedSame || m_foldedValid)
        return;
    m_folded = folded(m_bytes);
    m_foldedValid = true;
}

std::vector<qint64> TableSearch::matching(QByteArrayView text, bool ignoreCase)
{
    // The previous search is dropped, so the next text is looked for over the whole buffer.
    if (text.isEmpty()) {
        m_lastText.clear();
        m_lastHits.clear();
        return m_ids;
    }
    // The needle is folded like the buffer, so a plain byte match finds "abc" in "ABC" and "aBc".
    const QByteArray needle = ignoreCase ? folded(text) : text.toByteArray();
    if (ignoreCase)
        foldAll();
    const QByteArray &bytes = ignoreCase && !m_foldedSame ? m_folded : m_bytes;
    std::vector<uint32_t> hits;
    // Whatever contains the new text contains the previous one, under the same rule.
    if (!m_lastText.isEmpty() && m_lastIgnoreCase == ignoreCase && needle.contains(m_lastText))
        matchAmong(needle, bytes, hits);
    else
        matchAll(needle, bytes, hits);
    m_lastText = needle;
    m_lastIgnoreCase = ignoreCase;
    m_lastHits = std::move(hits);
    std::vector<qint64> ids;
    ids.reserve(m_lastHits.size());
    // Hits are row numbers in ascending order, so the ids come out in the walk's order.
    for (const uint32_t row : m_lastHits)
        ids.push_back(m_ids[row]);
    return ids;
}

// One pass over the whole buffer; each hit is placed in its row, and the pass goes on
// after that row.
void TableSearch::matchAll(QByteArrayView needle, const QByteArray &bytes, std::vector<uint32_t> &hits) const
{
    if (needle.contains(Separator)) {
        // Not UTF-8: rows are tested one by one, so no match runs across two.
        for (size_t row = 0; row < m_ids.size(); ++row)
            if (containsBytes(bytes.constData() + m_offsets[row], m_offsets[row + 1] - m_offsets[row] - 1, needle))
                hits.push_back(uint32_t(row));
        return;
    }
    const char *base = bytes.constData();
    const size_t end = size_t(bytes.size());
    size_t from = 0;
    size_t row = 0;
    while (from < end) {
        // A needle without the separator cannot match across two rows, so the whole buffer is
        // scanned at once.
        const void *found = memmem(base + from, end - from, needle.data(), size_t(needle.size()));
        if (!found)
            break;
        const uint32_t at = uint32_t(static_cast<const char *>(found) - base);
        // Hits close together are reached by stepping, far ones by halving.
        int steps = 0;
        // Up to seven single steps, then upper_bound finds the last start at or before the hit:
        // with offsets {0, 6, 12, 18} and at 13, the row becomes 2.
        while (m_offsets[row + 1] <= at && ++steps < 8)
            ++row;
        if (m_offsets[row + 1] <= at)
            row = size_t(std::upper_bound(m_offsets.begin() + qsizetype(row) + 1, m_offsets.end(), at) - m_offsets.begin()) - 1;
        hits.push_back(uint32_t(row));
        // Later matches in a hit row add nothing, so the scan resumes at the next row's start.
        from = m_offsets[row + 1];
        ++row;
    }
}

void TableSearch::matchAmong(QByteArrayView needle, const QByteArray &bytes, std::vector<uint32_t> &hits) const
{
    // Only earlier hits are tested, in their ascending order, so the result is no larger and stays
    // ordered.
    hits.reserve(m_lastHits.size());
    const char *base = bytes.constData();
    for (const uint32_t row : m_lastHits)
        if (containsBytes(base + m_offsets[row], m_offsets[row + 1] - m_offsets[row] - 1, needle))
            hits.push_back(row);
}

int TableSearch::positionOf(qint64 id) const
{
    // Linear in the row count; with duplicate ids the first row is found.
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

void TableSearch::remove(qint64 id)
{
    const int row = positionOf(id);
    if (row < 0)
        return;
    const uint32_t at = m_offsets[size_t(row)];
    // This length includes the separator, so the whole row leaves the buffer.
    const uint32_t length = m_offsets[size_t(row) + 1] - at;
    m_ids.erase(m_ids.begin() + row);
    m_bytes.remove(at, length);
    // The folded copy has the same layout, so the same range is cut from it.
    if (m_foldedValid)
        m_folded.remove(at, length);
    // Erasing the row's start and then subtracting its length from the entries after it: offsets
    // {0, 4, 10, 15} without row 1 become {0, 4, 9}.
    m_offsets.erase(m_offsets.begin() + row);
    for (size_t i = size_t(row); i < m_offsets.size(); ++i)
        m_offsets[i] -= length;
    // Stored hits are row numbers, which have shifted.
    m_lastText.clear();
    m_lastHits.clear();
}

bool TableSearch::replace(qint64 id, QByteArrayView value)
{
    const int row = positionOf(id);
    if (row < 0)
        return false;
    const uint32_t at = m_offsets[size_t(row)];
    // The separator stays, so only the value's bytes are swapped.
    const uint32_t oldLength = m_offsets[size_t(row) + 1] - at - 1;
    if (quint64(m_bytes.size()) - oldLength + quint64(value.size()) > std::numeric_limits<uint32_t>::max()) {
        clear();
        return true;
    }
    m_bytes.replace(at, oldLength, value);
    // The flag flip leaves m_foldedValid false, so the next case-free search folds the whole
    // buffer.
    if (m_foldedSame && hasSmallLetter(value))
        m_foldedSame = false; // folded again when next asked for
    else if (m_foldedValid)
        m_folded.replace(at, oldLength, folded(value));
    const qint64 delta = qint64(value.size()) - qint64(oldLength);
    // Only offsets after the row move: "abc" replaced by "abcde" adds 2 to each.
    for (size_t i = size_t(row) + 1; i < m_offsets.size(); ++i)
        m_offsets[i] = uint32_t(qint64(m_offsets[i]) + delta);
    m_lastText.clear();
    m_lastHits.clear();
    return true;
}

void TableSearch::insert(size_t row, qint64 id, QByteArrayView value)
{
    const uint32_t length = uint32_t(value.size()) + 1;
    if (quint64(m_bytes.size()) + quint64(value.size()) + 1 > std::numeric_limits<uint32_t>::max()) {
        clear();
        return;
    }
    // row may equal size(), which appends at the buffer's end.
    const uint32_t at = m_offsets[row];
    QByteArray bytes(value.data(), value.size());
    bytes.append(Separator);
    m_ids.insert(m_ids.begin() + qsizetype(row), id);
    m_bytes.insert(at, bytes);
    if (m_foldedSame && hasSmallLetter(value))
        m_foldedSame = false; // folded again when next asked for
    else if (m_foldedValid)
        m_folded.insert(at, folded(bytes));
    // The new entry starts at at and the loop adds length from row + 1 on: offsets {0, 4, 10},
    // inserting "xy" at row 1, become {0, 4, 7, 13}.
    m_offsets.insert(m_offsets.begin() + qsizetype(row) + 1, at);
    for (size_t i = row + 1; i < m_offsets.size(); ++i)
        m_offsets[i] += length;
    m_lastText.clear();
    m_lastHits.clear();
}
