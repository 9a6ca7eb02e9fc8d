#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Byte-level rules the ADIF reader shares: where a tag begins, how a value is trimmed
// and decoded, and how a file is read and cut to its records.
namespace AdifText {

// Reads the whole file in one step. Throws FileError ("File not found" for a missing
// file; a folder, pipe or device is named as what it is).
QByteArray readFile(const QString &path);

// The part of the buffer that holds records: after the header's end marker when the
// header ends before the first record, up to and including the last end-of-record
// marker (the whole buffer when either is missing). A record is an end-of-record
// marker after a field tag whose name isRecordField accepts.
QByteArrayView recordPart(QByteArrayView buffer, bool (*isRecordField)(QByteArrayView name));

// A blank or control character, as trimming removes them.
constexpr bool isBlank(char c) { return uchar(c) <= 0x20 || uchar(c) == 0x7f; }

// The name of the tag beginning at a "<" at pos: "<", then blanks, then letters, digits
// and "_", then blanks, then ":" or ">". Empty when the "<" begins no tag.
QByteArrayView tagNameAt(QByteArrayView buffer, qsizetype pos);

// The first "<" at or after from that begins a tag, or -1.
qsizetype findTag(QByteArrayView buffer, qsizetype from);

// Whether the name equals the upper-case word, comparing letters without regard to case.
bool nameIs(QByteArrayView name, const char *upperWord);

// The bytes without blanks and control characters at both ends.
QByteArrayView trimmed(QByteArrayView bytes);

bool isValidUtf8(QByteArrayView bytes);
// UTF-8 text where the bytes are valid UTF-8, else Latin-1.
QString decode(QByteArrayView bytes);

// The end of the first count UTF-8 characters from pos, or -1 when the bytes there are
// not that many valid characters.
qsizetype utf8Advance(QByteArrayView buffer, qsizetype pos, qint64 count);

// The letters a to z in upper case; nothing else changes.
QString upperAscii(QString text);
// Blanks and control characters removed from both ends.
QString trimmedText(const QString &text);

} // namespace AdifText
