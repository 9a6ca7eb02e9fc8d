/*
 * Byte-level helpers for the ADIF reader, all stateless and working on indexes into the caller's
 * buffer. Tag recognition underlies findTag, which recordPart uses to find where the header ends
 * and where the last record ends. UTF-8 checks back both decode and the walker's character
 * counting. readFile examines a path with stat before opening it, so only a regular file that is
 * not a store file is read whole.
 */
#include "adif/AdifText.h"

#include "storage/SqliteDb.h"
#include "storage/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace AdifText {

namespace {

constexpr bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Length of the UTF-8 sequence starting at p (p < end), or 0 when it is not a valid one.
int sequenceLength(const uchar *p, const uchar *end)
{
    const uchar c = *p;
    if (c < 0x80)
        return 1;
    int n;
    uint cp;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid.
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return n;
}

qsizetype findChar(QByteArrayView buffer, char c, qsizetype from)
{
    // A start at or past the end gives -1, so memchr never gets a negative length.
    if (from >= buffer.size())
        return -1;
    const void *hit = std::memchr(buffer.data() + from, c, size_t(buffer.size() - from));
    return hit ? static_cast<const char *>(hit) - buffer.data() : -1;
}

} // namespace

QByteArray readFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st = {};
    // stat runs before open, so a missing file or a folder is reported by what it is rather than
    // as a failed open.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw FileError(QStringLiteral("File not found.\nFile: %1").arg(shown));
        throw FileError(QStringLiteral("Cannot open the file %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Only a regular file is read: a pipe or a device could block or never end.
    const char *kind = S_ISDIR(st.st_mode) ? "a folder"
        : S_ISFIFO(st.st_mode)             ? "a pipe (FIFO)"
        : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
        : S_ISSOCK(st.st_mode)             ? "a socket"
        : nullptr;
    if (kind)
        throw FileError(QStringLiteral("%1 is %2, not an ADIF file.").arg(shown, QLatin1String(kind)));
    // A Kestrilo log or table is refused by name instead of being parsed as ADIF text.
    if (SqliteDb::isStoreFile(path))
        throw FileError(QStringLiteral("%1 is a log or table of Kestrilo, not an ADIF file.").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open the file %1: %2").arg(shown, file.errorString()));
    QByteArray bytes = file.readAll();
    // The error state is checked after readAll, so a failed read is reported rather than returning
    // partial bytes.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read the file %1: %2").arg(shown, file.errorString()));
    return bytes;
}

QByteArrayView tagNameAt(QByteArrayView buffer, qsizetype pos)
{
    const qsizetype size = buffer.size();
    // An empty view, also given for a position outside the buffer, is what findTag takes as no
    // tag.
    if (pos < 0 || pos >= size || buffer[pos] != '<')
        return {};
    qsizetype p = pos + 1;
    while (p < size && isBlank(buffer[p]))
        ++p;
    const qsizetype nameStart = p;
    while (p < size && isNameChar(buffer[p]))
        ++p;
    const qsizetype nameEnd = p;
    if (nameEnd == nameStart)
        return {};
    while (p < size && isBlank(buffer[p]))
        ++p;
    // Example: "< call :5>" gives "call"; "<call x>" and "<>" give an empty view.
    if (p >= size || (buffer[p] != ':' && buffer[p] != '>'))
        return {};
    return buffer.sliced(nameStart, nameEnd - nameStart);
}

qsizetype findTag(QByteArrayView buffer, qsizetype from)
{
    qsizetype p = from;
    // Each "<" that begins no tag is stepped over one byte at a time.
    while ((p = findChar(buffer, '<', p)) >= 0) {
        if (!tagNameAt(buffer, p).isEmpty())
            return p;
        ++p;
    }
    return -1;
}

bool nameIs(QByteArrayView name, const char *upperWord)
{
    const qsizetype n = qsizetype(std::strlen(upperWord));
    if (name.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (upper(name[i]) != upperWord[i])
            return false;
    return true;
}

QByteArrayView recordPart(QByteArrayView buffer, bool (*isRecordField)(QByteArrayView name))
{
    qsizetype start = 0;
    // The header ends at its marker, but only when no record ends before it: a file
    // without a header may still hold a header further on (files joined together).
    // An end marker counts only after a contact's field, since header text may name it.
    bool recordField = false;
    for (qsizetype p = findTag(buffer, 0); p >= 0; p = findTag(buffer, p + 1)) {
        const QByteArrayView name = tagNameAt(buffer, p);
        if (nameIs(name, "EOR")) {
            // An EOR before any record field is header text and is passed over.
            if (recordField)
                break;
            continue;
        }
        if (nameIs(name, "EOH")) {
            // Records begin after the EOH tag's ">"; when none follows, start stays 0.
            const qsizetype gt = findChar(buffer, '>', p);
            if (gt >= 0)
                start = gt + 1;
            break;
        }
        if (!recordField && isRecordField(name)) {
            qsizetype q = name.data() + name.size() - buffer.data();
            // tagNameAt found ":" or ">" after these blanks, so q stays in range.
            while (isBlank(buffer[q]))
                ++q;
            recordField = buffer[q] == ':';
        }
    }

    // A marker after the last ">" has no end; only the first one before it needs a
    // search, so many markers without ">" cost one pass.
    qsizetype end = buffer.size();
    const qsizetype lastGt = buffer.lastIndexOf('>');
    // Steps back one "<" at a time from the last ">"; because the search starts there, the EOR it
    // finds always has a ">" for findChar.
    for (qsizetype p = lastGt; p >= start; --p) {
        p = buffer.lastIndexOf('<', p);
        if (p < start)
            break;
        if (nameIs(tagNameAt(buffer, p), "EOR")) {
            end = findChar(buffer, '>', p) + 1;
            break;
        }
    }
    // Example: "x<EOH><CALL:1>A<EOR>junk" gives "<CALL:1>A<EOR>"; with no EOR at all the part runs
    // to the buffer's end.
    return buffer.sliced(start, end - start);
}

QByteArrayView trimmed(QByteArrayView bytes)
{
    qsizetype b = 0;
    qsizetype e = bytes.size();
    while (b < e && isBlank(bytes[b]))
        ++b;
    while (e > b && isBlank(bytes[e - 1]))
        --e;
    return bytes.sliced(b, e - b);
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = sequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

QString decode(QByteArrayView bytes)
{
    // One invalid sequence makes the whole value Latin-1, never a mix; a lone 0xe9 byte, for
    // instance, is no valid UTF-8.
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

qsizetype utf8Advance(QByteArrayView buffer, qsizetype pos, qint64 count)
{
    const auto *base = reinterpret_cast<const uchar *>(buffer.data());
    const auto *p = base + pos;
    const auto *end = base + buffer.size();
    // Each step consumes a whole character, so count 4 over "Café" spans five bytes; running out
    // or meeting an invalid byte gives -1, and count 0 gives pos.
    for (qint64 i = 0; i < count; ++i) {
        if (p >= end)
            return -1;
        const int n = sequenceLength(p, end);
        if (n == 0)
            return -1;
        p += n;
    }
    return p - base;
}

QString upperAscii(QString text)
{
    // Letters outside a to z, such as é, are left as they are.
    for (QChar &c : text)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

QString trimmedText(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    // The same blank set as isBlank, applied to UTF-16 units.
    auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; };
    while (b < e && blank(text.at(b)))
        ++b;
    while (e > b && blank(text.at(e - 1)))
        --e;
    // When nothing is trimmed, the text itself is returned.
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

} // namespace AdifText
