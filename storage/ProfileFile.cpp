/*
 * Reads and writes classic profile files with no parser state kept between calls. Each call reads
 * the whole file, decodes it, unifies line ends and splits it into lines. Section headers are
 * "[name]" lines and keys are the text before the first "="; both are trimmed and compared without
 * regard to case. readString returns the first matching key in any part of a matching section.
 * writeString replaces or inserts the key in the first such section, then rewrites the whole file
 * with CR LF line ends through QSaveFile.
 */
#include "storage/ProfileFile.h"

#include "storage/StoreError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>

namespace {

QString decode(const QByteArray &bytes)
{
    // The decoding is strict UTF-8; a file that fails it is read as Latin-1, byte for byte.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QStringList readLines(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists)
        return {};
    QString text = decode(f.readAll());
    // CR LF is replaced before a lone CR, so "a\r\nb" becomes two lines and not three.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece after a final line end: "a\nb\n" gives "a","b", and an empty file
    // gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a "[name]" line, or a null string for any other line.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.size() >= 2)
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool keyMatches(const QString &line, const QString &key, QString *value)
{
    // Only the first "=" splits, so a value may itself contain "="; a line without one never
    // matches.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    if (line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

} // namespace

QString ProfileFile::readString(const QString &section, const QString &key, const QString &def) const
{
    bool exists = false;
    const QStringList lines = readLines(m_path, &exists);
    bool inSection = false;
    for (const QString &line : lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            // Every header resets inSection, so a section that appears twice is searched in both
            // of its parts.
            inSection = s.compare(section.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && keyMatches(line, key, &value)) {
            value = value.trimmed();
            // Quote trace: "\"abc\"" gives abc, "'x'" gives x, "\"ab'" stays as it is, and a lone
            // quote is kept because it is shorter than 2.
            if (value.size() >= 2) {
                const QChar q = value.front();
                if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
                    value = value.mid(1, value.size() - 2);
            }
            // NULs go before the cut, so the 2047 characters kept are all real text.
            value.remove(QChar(0));
            return value.left(MaxValueLength);
        }
    }
    // A missing file yields no lines and so falls through to the default.
    return def;
}

void ProfileFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    bool exists = false;
    QStringList lines = readLines(m_path, &exists);
    const QString entry = key + QLatin1Char('=') + value;
    // sectionLine is the header of the first matching section; lastInSection is its last non-blank
    // line, where a new key goes.
    qsizetype sectionLine = -1;
    qsizetype lastInSection = -1;
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull()) {
            // The next header after our section ends the search, so a later duplicate of the
            // section is never edited.
            if (sectionLine >= 0)
                break; // past the end of our section
            if (s.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
                sectionLine = lastInSection = i;
            continue;
        }
        if (sectionLine < 0)
            continue;
        // Trailing blank lines are not counted, so a new key lands before the blank line that
        // separates it from the next section.
        if (!lines[i].trimmed().isEmpty())
            lastInSection = i;
        if (keyMatches(lines[i], key, nullptr)) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            // A new section is set off by one blank line unless the file is empty or already ends
            // blank.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            // The header is written with the section name as given, not trimmed.
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            lines.insert(lastInSection + 1, entry);
        }
    }

    QSaveFile out(m_path);
    // When no temporary file can be made beside the target, the file is written in place instead
    // of being replaced by rename.
    out.setDirectWriteFallback(true);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok && m_access == OwnerOnly)
        ok = out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ok) {
        // Every line, the last included, ends with CR LF, and the text is always saved as UTF-8,
        // even when it was read as Latin-1.
        const QByteArray bytes = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
        ok = out.write(bytes) == bytes.size() && out.commit();
    }
    if (!ok)
        throw FileError(QStringLiteral("Unable to write to %1").arg(m_path));
}
