/*
 * Groups posted changes by their exact field values, so that each group can be written with one
 * UPDATE. hold files a rowid under the block whose fields and values match, and creates that block
 * the first time the change is seen. It reports when the held amount reaches its limits. applyTo
 * lays a held change over values read from the store. take hands every block over and empties the
 * maps, so no map or m_lastBlock is left pointing into the old blocks.
 */
#include "storage/TableHeldPosts.h"

QByteArray TableHeldPosts::Block::idsJson() const
{
    QByteArray json;
    // Reserves about eight characters per id plus the two brackets, and the array grows if the ids
    // are longer; for example, ids {3,17} give "[3,17]".
    json.reserve(qsizetype(ids.size()) * 8 + 2);
    json.append('[');
    for (size_t k = 0; k < ids.size(); ++k) {
        if (k)
            json.append(',');
        json.append(QByteArray::number(ids[k]));
    }
    json.append(']');
    return json;
}

bool TableHeldPosts::hold(qint64 rowid, const QVector<int> &fields, const QVector<QString> &record)
{
    // A walk gives most records the same change as the one before.
    const auto sameChange = [&](const Block &b) {
        if (b.fields != fields)
            return false;
        for (int k = 0; k < fields.size(); ++k) {
            const QString &v = record[fields[k]];
            // QString equality treats a null string and an empty one as equal, so null-ness is
            // compared as well: a null value and an empty text are different changes.
            if (b.values[k] != v || b.values[k].isNull() != v.isNull())
                return false;
        }
        return true;
    };
    // The block used last is tried first, so a run of identical changes skips building the key and
    // the hash lookup. The bounds check covers -1 after clear.
    int block = m_lastBlock;
    if (block < 0 || size_t(block) >= m_blocks.size() || !sameChange(m_blocks[size_t(block)])) {
        QString key;
        QVector<QString> values;
        values.reserve(fields.size());
        for (int i : fields) {
            const QString &v = record[i];
            values << v;
            // Field, null or not, length, text: no two different changes share a key.
            key.append(QChar(ushort(i)));
            key.append(QChar(v.isNull() ? u'n' : u't'));
            // The length is split into its low and high 16 bits, so a text longer than 65535
            // characters still has an exact length in the key. With the length fixed, the text
            // cannot run into the next field's part.
            key.append(QChar(ushort(v.size() & 0xffff)));
            key.append(QChar(ushort(v.size() >> 16)));
            key.append(v);
        }
        auto it = m_blockOfChange.find(key);
        if (it == m_blockOfChange.end()) {
            // The new block's index is the current size of m_blocks, recorded just before the push
            // so that the map and the vector agree.
            it = m_blockOfChange.insert(key, int(m_blocks.size()));
            m_blocks.push_back({fields, values, {}});
        }
        block = it.value();
        m_lastBlock = block;
    }
    m_blocks[size_t(block)].ids.push_back(rowid);
    // A rowid is expected only once, so the row maps to the single block whose ids list holds it.
    m_blockOfRow.insert(rowid, block);
    // The two limits differ: the 65536th row returns true, while blocks return true only at the
    // 65th block.
    return m_blockOfRow.size() >= MaxRows || int(m_blocks.size()) > MaxBlocks;
}

void TableHeldPosts::applyTo(qint64 rowid, QVector<QString> &values) const
{
    // While nothing is held, this skips the hash lookup for every record that is read.
    if (m_blockOfRow.isEmpty())
        return;
    const auto it = m_blockOfRow.constFind(rowid);
    if (it == m_blockOfRow.constEnd())
        return;
    const Block &b = m_blocks[size_t(it.value())];
    for (int k = 0; k < b.fields.size(); ++k)
        values[b.fields[k]] = b.values[k];
}

std::vector<TableHeldPosts::Block> TableHeldPosts::take()
{
    std::vector<Block> blocks;
    // The swap moves the blocks out before clear() empties the maps, so the caller gets them and
    // this object is left empty.
    blocks.swap(m_blocks);
    clear();
    return blocks;
}

void TableHeldPosts::clear()
{
    m_blocks.clear();
    m_lastBlock = -1;
    m_blockOfChange.clear();
    m_blockOfRow.clear();
}
