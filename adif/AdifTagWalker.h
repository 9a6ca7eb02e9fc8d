#pragma once

#include <QByteArray>
#include <QByteArrayView>

// One tag read from an ADIF buffer.
struct AdifTag
{
    enum class Kind { EndOfRecord, Field, Other };
    Kind kind = Kind::Other;
    QByteArrayView name;  // as written, e.g. "call"; compare with AdifText::nameIs
    QByteArrayView value; // field tags only: the value's bytes, untrimmed
};

// Walks the tags of an ADIF buffer in one forward pass.
//
// A tag begins at a "<" followed by a name of letters, digits and "_", then ":" or ">"
// (blanks may stand around the name); any other "<" is text. A tag whose name is EOR is an
// end-of-record marker, with or without a length. A tag with ":" is a field tag; its
// value is:
// - the declared length's bytes when the length is a number and those bytes stay inside
//   the buffer and begin no tag; the text between them and the next tag is ignored,
//   unless counting the length in UTF-8 characters leaves only blanks before the next
//   tag (writers that count characters), in which case those characters are the value;
// - otherwise everything up to the next tag (nothing when no tag follows).
// A tag whose ">" lies beyond the next tag is broken and skipped, so two records are
// never merged by it.
class AdifTagWalker
{
public:
    explicit AdifTagWalker(QByteArrayView buffer) : m_buffer(buffer) {}

    // The next tag; false at the end of the buffer.
    bool next(AdifTag &tag);
    // Byte position reached, from 0 to size().
    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_buffer.size(); }

private:
    QByteArrayView m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_nextTag = -2; // the next tag's "<" once known, -1 for none
    qsizetype m_gt = -1;      // the first ">" at or after the last tag searched from
};
