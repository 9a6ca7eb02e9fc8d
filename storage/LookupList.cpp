/*
 * Reads and writes one-entry-per-line lookup lists. Reading decodes as UTF-8, or as Latin-1 when
 * that fails, and splits on any line end. Writing encodes as UTF-8 and goes through QSaveFile.
 */
#include "storage/LookupList.h"

#include "storage/StoreError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

QStringList readLookupList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    // Only the first Ctrl-Z counts; every byte after it, line ends included, is ignored.
    const qsizetype eof = bytes.indexOf('\x1A');
    if (eof >= 0)
        bytes.truncate(eof);
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    // Latin-1 maps every byte to a character, so text that is not UTF-8 still reads whole.
    if (toUtf16.hasError())
        text = QString::fromLatin1(bytes);

    QStringList lines;
    QString line;
    // Traces: "a\r\nb" gives "a","b"; "a\r\n" gives only "a"; "\n\n" gives "",""; "" gives one "".
    bool pendingLine = true; // an empty file still yields one (empty) entry
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // The LF is skipped so that CR LF ends one line rather than two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines << line;
            line.clear();
            pendingLine = false;
        } else {
            line += c;
            pendingLine = true;
        }
    }
    if (pendingLine)
        lines << line;
    return lines;
}

void writeLookupList(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // QSaveFile writes a temporary file and renames it only on commit; any earlier failure
    // discards it.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, out.errorString()));
}
