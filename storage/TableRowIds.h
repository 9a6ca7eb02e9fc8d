#pragma once

#include <QHash>

#include <vector>

// The ordered, filtered row ids of a table's walk, with a gap at the last removal, so
// that a walk which takes each record out of the view stays linear. Finding a record's
// row scans the ids; a run of such lookups (going to each selected record) builds a map
// of positions instead, kept up to date as the ids move.
class TableRowIds
{
public:
    void assign(std::vector<qint64> ids);
    size_t size() const { return m_data.size() - gap(); }
    bool empty() const { return size() == 0; }
    qint64 at(size_t i) const { return i < m_gapStart ? m_data[i] : m_data[i + gap()]; }
    void erase(size_t i);
    int indexOf(qint64 id) const; // -1 when not there

    // Lookups by scanning before the map is built: short lists are always scanned.
    static constexpr size_t ScanLimit = 4096;
    static constexpr int ScansBeforeMap = 16;

private:
    size_t gap() const { return m_gapEnd - m_gapStart; }
    void placed(size_t from, size_t to) const;
    void moveGap(size_t i);

    std::vector<qint64> m_data;
    size_t m_gapStart = 0;
    size_t m_gapEnd = 0;
    mutable QHash<qint64, size_t> m_positions; // id -> physical position, once mapped
    mutable bool m_mapped = false;
    mutable int m_scans = 0;
};
