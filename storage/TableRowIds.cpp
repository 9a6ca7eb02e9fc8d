/*
 * Keeps row ids in a gap buffer. Logical position i is m_data[i] before the gap and m_data[i +
 * gap()] after it. erase moves the gap to i and widens it by one. indexOf scans linearly until a
 * long list has been scanned more than ScansBeforeMap times; it then builds m_positions, which
 * placed keeps at physical positions whenever moveGap shifts ids.
 */
#include "storage/TableRowIds.h"

#include <algorithm>

void TableRowIds::assign(std::vector<qint64> ids)
{
    m_data = std::move(ids);
    // The gap starts empty at the end, so logical and physical positions coincide.
    m_gapStart = m_gapEnd = m_data.size();
    m_positions.clear();
    m_mapped = false;
    m_scans = 0;
}

void TableRowIds::erase(size_t i)
{
    moveGap(i);
    // After moveGap, the id at logical i sits at m_gapEnd; widening the gap over it removes it.
    if (m_mapped)
        m_positions.remove(m_data[m_gapEnd]);
    ++m_gapEnd;
}

int TableRowIds::indexOf(qint64 id) const
{
    // Only lists longer than ScanLimit count scans. The 17th such lookup builds the map from both
    // sides of the gap.
    if (!m_mapped && size() > ScanLimit && ++m_scans > ScansBeforeMap) {
        m_mapped = true;
        m_positions.reserve(qsizetype(size()));
        placed(0, m_gapStart);
        placed(m_gapEnd, m_data.size());
    }
    if (m_mapped) {
        const auto it = m_positions.constFind(id);
        if (it == m_positions.constEnd())
            return -1;
        const size_t p = it.value();
        // Map positions are physical, and those after the gap are shifted back by its width. For
        // example, with the gap at [3,5), physical position 7 is row 5.
        return int(p < m_gapStart ? p : p - gap());
    }
    for (size_t i = 0; i < m_gapStart; ++i)
        if (m_data[i] == id)
            return int(i);
    for (size_t i = m_gapEnd; i < m_data.size(); ++i)
        if (m_data[i] == id)
            return int(i - gap());
    return -1;
}

// The ids at physical positions [from, to) are where they now stand.
void TableRowIds::placed(size_t from, size_t to) const
{
    if (!m_mapped)
        return;
    for (size_t p = from; p < to; ++p)
        m_positions.insert(m_data[p], p);
}

void TableRowIds::moveGap(size_t i)
{
    if (i < m_gapStart) {
        const size_t n = m_gapStart - i;
        std::move_backward(m_data.begin() + i, m_data.begin() + m_gapStart, m_data.begin() + m_gapEnd);
        m_gapStart -= n;
        m_gapEnd -= n;
        placed(m_gapEnd, m_gapEnd + n);
    } else if (i > m_gapStart) {
        const size_t n = i - m_gapStart;
        // For example, with the gap at [2,4) and i=5, this moves data[4..6] to [2..4], and the gap
        // becomes [5,7), with the id of row 5 at m_gapEnd.
        std::move(m_data.begin() + m_gapEnd, m_data.begin() + m_gapEnd + n, m_data.begin() + m_gapStart);
        placed(m_gapStart, m_gapStart + n);
        m_gapStart += n;
        m_gapEnd += n;
    }
}
