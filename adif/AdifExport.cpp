/*
 * Builds the text of an ADIF file in the byte buffer m_out and sends it to a file a flush at a
 * time. Each appendLine() first ends the current last line with CR LF and then starts a new one,
 * so the buffer always ends in an unterminated line that starts at m_lastLine. Text and Boolean
 * tags are packed onto that line up to m_maxLineLength, while each line list gets its tag head and
 * every line on lines of their own. The file is opened on the first writeOut(): a QFile for a
 * stream, otherwise a QSaveFile that finishExport() commits. The first write error is kept in
 * m_error, and finishExport() throws it once the export has been released.
 */
#include "adif/AdifExport.h"

#include "storage/SqliteDb.h"
#include "storage/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <array>
#include <cstring>

namespace {

using F = AdifField;

// The order tags are written in: the record's order, but MY_STATE right after MY_CNTY
// and STATE after SRX_STRING, as receiving programs have always seen them.
constexpr AdifField tagOrder[] = {
    F::Age, F::AntAz, F::AntEl, F::ArrlSect, F::Band, F::BandRx, F::Call, F::Cnty, F::Comment,
    F::Cont, F::ContestId, F::Country, F::Cqz, F::Dxcc, F::EqCall, F::ForceInit, F::Freq,
    F::FreqRx, F::Gridsquare, F::GuestOp, F::Iota, F::Ituz, F::Lat, F::Lon, F::MaxBursts,
    F::Mode, F::MsShower, F::MyCity, F::MyCnty, F::MyState, F::MyCountry, F::MyCqZone,
    F::MyPostalCode, F::MyGridsquare, F::MyIota, F::MyItuZone, F::MyLat, F::MyLon, F::MyName,
    F::MyRig, F::MySig, F::MySigInfo, F::MyStreet, F::Name, F::NrBursts, F::NrPings,
    F::Operator, F::Pfx, F::PropMode, F::PublicKey, F::Qslrdate, F::Qslsdate, F::QslRcvd,
    F::QslRcvdVia, F::QslSent, F::QslSentVia, F::QslVia, F::QsoComplete, F::QsoDate,
    F::QsoRandom, F::Qth, F::RstRcvd, F::RstSent, F::RxPwr, F::SatMode, F::SatName, F::Sig,
    F::SigInfo, F::Srx, F::SrxString, F::State, F::Stx, F::StxString, F::Swl, F::TenTen,
    F::TimeOff, F::TimeOn, F::TxPwr, F::VeProv,
};
// The line-list fields, written after every tagOrder field, in this order.
constexpr AdifField lineOrder[] = {F::Address, F::Notes, F::Qslmsg, F::Rig};
// Only the counts are checked: the two lists together have one entry per field.
static_assert(std::size(tagOrder) + std::size(lineOrder) == AdifFieldCount);

// True for every code unit up to the space, for DEL, and for the C1 controls U+0080..U+009F.
bool isBlankOrControl(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Returns a view into value without copying, so it is valid only while value lives; an all-blank
// value gives an empty view.
QStringView trimmed(const QString &value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isBlankOrControl(value.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(value.at(end - 1)))
        --end;
    return QStringView(value).mid(begin, end - begin);
}

// The leading run of ASCII is copied one byte per character without a conversion; only the rest,
// from the first non-ASCII unit on, goes through toUtf8().
void appendUtf8(QByteArray &out, QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].unicode() < 0x80)
        ++i;
    const qsizetype start = out.size();
    out.resize(start + i);
    char *p = out.data() + start;
    for (qsizetype k = 0; k < i; ++k)
        p[k] = char(text[k].unicode());
    if (i < n)
        out.append(text.mid(i).toUtf8());
}

// The first capacity characters of valid UTF-8, as AdifRecord::cut() counts them.
QByteArrayView cutUtf8(QByteArrayView value, int capacity)
{
    // No more bytes than capacity means no more characters either, so nothing needs counting.
    if (value.size() <= capacity)
        return value;
    int chars = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Only lead bytes (not 10xxxxxx) are counted. With capacity 2 and the bytes 61 C3 A9 62,
        // the third lead byte sits at i = 3, so the first 3 bytes are kept.
        if ((uchar(value[i]) & 0xC0) != 0x80 && chars++ == capacity)
            return value.first(i);
    }
    // Fewer than capacity + 1 characters: the whole value.
    return value;
}

// What trimmed() drops, in UTF-8: bytes up to blank, DEL, and U+0080..U+009F (C2 80..C2 9F).
QByteArrayView trimmedUtf8(QByteArrayView value)
{
    const auto *p = reinterpret_cast<const uchar *>(value.data());
    qsizetype begin = 0;
    qsizetype end = value.size();
    for (;;) {
        // Single bytes and two-byte C1 sequences are stripped in any mix until the next byte is
        // neither.
        if (begin < end && (p[begin] <= 0x20 || p[begin] == 0x7F))
            ++begin;
        else if (begin + 1 < end && p[begin] == 0xC2 && p[begin + 1] >= 0x80 && p[begin + 1] <= 0x9F)
            begin += 2;
        else
            break;
    }
    for (;;) {
        if (end > begin && (p[end - 1] <= 0x20 || p[end - 1] == 0x7F))
            --end;
        else if (end - 1 > begin && p[end - 2] == 0xC2 && p[end - 1] >= 0x80 && p[end - 1] <= 0x9F)
            end -= 2;
        else
            break;
    }
    return value.sliced(begin, end - begin);
}

// A memo's lines, split at CR LF, LF or CR; a final line break adds no empty line.
void splitLines(QByteArrayView text, std::vector<QByteArrayView> &lines)
{
    // The views point into text, so they stay valid only as long as its bytes do.
    lines.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(text.sliced(start, i - start));
        // CR LF is one break, so "a\r\n\r\nb" gives "a", "", "b".
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Empty text gives no lines, and "a\n" gives just "a".
    if (start < n)
        lines.push_back(text.sliced(start));
}

// Digits are gathered lowest first and then appended in reverse; the do-while writes "0" for zero.
void appendNumber(QByteArray &out, qsizetype value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        out.append(digits[--n]);
}

// "<NAME:" of every field, ready to copy: a contact's 42 tags are written per record.
struct TagHead
{
    // Not null-terminated; size counts the bytes used.
    char text[24];
    qsizetype size;
};

const std::array<TagHead, AdifFieldCount> &tagHeads()
{
    // Filled once, on the first call.
    static const std::array<TagHead, AdifFieldCount> heads = [] {
        std::array<TagHead, AdifFieldCount> h{};
        for (size_t i = 0; i < AdifFieldCount; ++i) {
            const QLatin1StringView name = AdifFields::tagName(AdifField(i));
            Q_ASSERT(name.size() + 2 <= qsizetype(sizeof h[i].text));
            h[i].text[0] = '<';
            std::memcpy(h[i].text + 1, name.data(), size_t(name.size()));
            h[i].text[name.size() + 1] = ':';
            h[i].size = name.size() + 2;
        }
        return h;
    }();
    return heads;
}

void appendName(QByteArray &out, AdifField field)
{
    const QLatin1StringView name = AdifFields::tagName(field);
    out.append(name.data(), name.size());
}

} // namespace

// Kept out of line so that the unique_ptr to QFileDevice is destroyed where the full type is
// known.
AdifExport::AdifExport() = default;

// An export that was never finished leaves no file: the temporary one is discarded.
AdifExport::~AdifExport() = default;

bool AdifExport::isStream(const QString &path)
{
    // Paths under /dev and /proc name a process's streams even where they lead to a
    // regular file (/dev/stdout redirected to one): that file is the caller's to keep.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The path is first made absolute and cleaned, so a relative path that ends up under /dev or
    // /proc is caught too.
    if (clean.startsWith(QLatin1String("/dev/")) || clean.startsWith(QLatin1String("/proc/")))
        return true;
    struct stat st = {};
    // A path that cannot be stat'ed (usually one not there yet) is a new regular file to create.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Character devices, FIFOs and sockets count as streams; a directory does not.
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void AdifExport::beginExport()
{
    m_fieldSet.clear();
    m_headerLines.clear();
    m_record.clearLines();
    m_out.clear();
    // A quarter more than FlushSize leaves room for the record that carries the complete lines
    // past FlushSize, so the buffer is seldom reallocated.
    m_out.reserve(FlushSize + (FlushSize >> 2));
    m_lastLine = 0;
    // Any unfinished QSaveFile of an earlier export is dropped, and the target is chosen again on
    // the first writeOut().
    m_file.reset();
    m_error.clear();
    m_active = true;
}

void AdifExport::writeOut(const char *data, qsizetype size)
{
    // After the first error every later write is dropped, so m_error keeps the first message.
    if (!m_error.isEmpty())
        return;
    if (!m_file) {
        // A device or a pipe (/dev/stdout, a FIFO) is written into; replacing it by a
        // regular file would take it away from whoever reads it.
        m_direct = isStream(m_outputFileName);
        if (!m_direct && SqliteDb::isStoreFile(m_outputFileName)) {
            m_error = QStringLiteral("%1 is a log or table of Kestrilo: the export does not write over it.")
                          .arg(QDir::toNativeSeparators(m_outputFileName));
            return;
        }
        if (m_direct)
            m_file = std::make_unique<QFile>(m_outputFileName);
        else
            m_file = std::make_unique<QSaveFile>(m_outputFileName);
        // Unbuffered, because QSaveFile misses a write that fails only when its buffer
        // is flushed at commit, and would then rename a cut-off file into place.
        // A regular file reached through /dev/stdout is the shell's: added to, not cut.
        const bool regular = m_direct && QFileInfo(m_outputFileName).isFile();
        // NotOpen adds no flag, so only a regular file reached through a stream path is opened for
        // appending.
        const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered | (regular ? QIODevice::Append : QIODevice::NotOpen);
        if (!m_file->open(mode)) {
            setError();
            return;
        }
    }
    qsizetype written = 0;
    // write() may take fewer bytes than offered, so the call repeats until all are written or it
    // fails.
    while (written < size) {
        const qint64 n = m_file->write(data + written, size - written);
        if (n <= 0) {
            setError();
            // Cancelling makes the later commit() fail rather than rename a partial file into
            // place.
            if (!m_direct)
                static_cast<QSaveFile *>(m_file.get())->cancelWriting();
            return;
        }
        written += n;
    }
}

void AdifExport::setError()
{
    // A ResourceError gets a fixed message; any other error uses the device's own text.
    m_error = m_file->error() == QFileDevice::ResourceError ? QStringLiteral("The disk is full") : m_file->errorString();
    if (m_error.isEmpty())
        m_error = QStringLiteral("Write error");
}

// The last line stays: the next tag may still be packed onto it.
void AdifExport::flushCompleteLines()
{
    // Complete lines are held until they add up to FlushSize, and the partial last line always
    // stays in the buffer.
    if (m_lastLine < FlushSize)
        return;
    writeOut(m_out.constData(), m_lastLine);
    // The partial last line moves to the front of the buffer.
    m_out.remove(0, m_lastLine);
    m_lastLine = 0;
}

// Room for size more bytes at the end of the output; the buffer holds a flush's worth,
// so this rarely allocates.
char *AdifExport::extend(qsizetype size)
{
    const qsizetype at = m_out.size();
    // The new bytes are left for the caller to fill, every one of them.
    m_out.resize(at + size);
    return m_out.data() + at;
}

void AdifExport::appendLine(QByteArrayView line)
{
    // The two bytes end the current line; m_lastLine then points just past them, at the copied
    // line.
    char *p = extend(2 + line.size());
    p[0] = '\r';
    p[1] = '\n';
    m_lastLine = m_out.size() - line.size();
    if (!line.isEmpty())
        std::memcpy(p + 2, line.data(), size_t(line.size()));
}

void AdifExport::appendLine(const QString &line)
{
    // The UTF-8 size is not known ahead, so the CR LF goes first and the text is appended after
    // it.
    m_out.append("\r\n", 2);
    m_lastLine = m_out.size();
    appendUtf8(m_out, line);
}

void AdifExport::writeHeader(const QStringList &lines)
{
    Q_ASSERT_X(m_active, "AdifExport::writeHeader", "called outside an export");
    for (const QString &line : lines)
        appendLine(line);
    appendLine(QByteArrayView());
    appendLine(QByteArrayView("<EOH>"));
    appendLine(QByteArrayView());
    appendLine(QByteArrayView());
    flushCompleteLines();
}

void AdifExport::appendTextTag(AdifField field, QByteArrayView value)
{
    // "<NAME:LENGTH>" and the value go onto the output in plain copies.
    const TagHead &head = tagHeads()[size_t(field)];
    char digits[24];
    int d = 0;
    qsizetype length = value.size();
    do {
        digits[d++] = char('0' + length % 10);
        length /= 10;
    } while (length > 0);
    // For CALL with the value "K1ABC" this is 6 for "<CALL:", 1 digit, 1 for '>' and 5 bytes, so
    // 13.
    const qsizetype tagSize = head.size + d + 1 + value.size();
    // A tag is never split: with a last line of 70 bytes, a 13-byte tag and a limit of 80, the
    // total of 83 starts a new line.
    const bool wrap = m_out.size() - m_lastLine + tagSize > m_maxLineLength;
    char *p = extend(tagSize + (wrap ? 2 : 0));
    if (wrap) {
        *p++ = '\r';
        *p++ = '\n';
        m_lastLine = m_out.size() - tagSize;
    }
    std::memcpy(p, head.text, size_t(head.size));
    p += head.size;
    while (d > 0)
        *p++ = digits[--d];
    *p++ = '>';
    // An empty value's data() may be null, so memcpy is skipped for it.
    if (!value.isEmpty())
        std::memcpy(p, value.data(), size_t(value.size()));
}

void AdifExport::appendLinesTag(AdifField field, const std::vector<QByteArrayView> &lines)
{
    // Every line counts with its CR LF, because what follows '>' is CR LF and a line for each
    // line. Lines "a" and "bc" give 3 + 4 = 7.
    qsizetype length = 0;
    for (const QByteArrayView line : lines)
        length += line.size() + 2;
    m_tag.truncate(0);
    m_tag.append('<');
    appendName(m_tag, field);
    m_tag.append(':');
    appendNumber(m_tag, length);
    m_tag.append('>');
    // The head goes on its own line, and the lines follow it.
    appendLine(QByteArrayView(m_tag));
    for (const QByteArrayView line : lines)
        appendLine(line);
}

void AdifExport::endRecord()
{
    appendLine(QByteArrayView("<EOR>"));
    appendLine(QByteArrayView());
    appendLine(QByteArrayView());
    flushCompleteLines();
}

void AdifExport::writeRecord(const AdifFieldSet &set, AdifRecord &record)
{
    Q_ASSERT_X(m_active, "AdifExport::writeRecord", "called outside an export");
    // Only text and Boolean fields are in tagOrder; fields outside the set are skipped.
    for (AdifField field : tagOrder) {
        if (!set.contains(field))
            continue;
        if (AdifFields::kind(field) == AdifFieldKind::Boolean) {
            // Only a flag of exactly 1 writes "T".
            appendTextTag(field, record.flag(field) == 1 ? "T" : "F");
        } else {
            m_value.truncate(0);
            appendUtf8(m_value, trimmed(record.text(field)));
            appendTextTag(field, m_value);
        }
    }
    for (AdifField field : lineOrder) {
        if (!set.contains(field))
            continue;
        const QStringList &lines = record.lines(field);
        // The vector is sized before any views are taken, so each view points at bytes that stay
        // put. The QByteArrays are reused from record to record.
        m_lineBytes.resize(size_t(lines.size()));
        m_lineViews.clear();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray &bytes = m_lineBytes[size_t(i)];
            bytes.truncate(0);
            appendUtf8(bytes, lines[i]);
            m_lineViews.push_back(bytes);
        }
        appendLinesTag(field, m_lineViews);
    }
    // The line lists are emptied once they are written, so the next contact starts without them.
    record.clearLines();
    endRecord();
}

void AdifExport::writeRecord(const AdifFieldSet &set, const std::array<QByteArrayView, AdifFieldCount> &values)
{
    Q_ASSERT_X(m_active, "AdifExport::writeRecord", "called outside an export");
    for (AdifField field : tagOrder) {
        if (!set.contains(field))
            continue;
        const QByteArrayView value = values[size_t(field)];
        // Any value other than exactly "T", empty included, writes "F".
        if (AdifFields::kind(field) == AdifFieldKind::Boolean)
            appendTextTag(field, value == "T" ? "T" : "F");
        else
            appendTextTag(field, trimmedUtf8(cutUtf8(value, AdifFields::capacity(field))));
    }
    for (AdifField field : lineOrder) {
        if (!set.contains(field))
            continue;
        // The views point into the caller's value, which must outlive appendLinesTag().
        splitLines(values[size_t(field)], m_lineViews);
        appendLinesTag(field, m_lineViews);
    }
    endRecord();
}

QByteArray AdifExport::text() const
{
    // A copy: m_out itself gets no final CR LF.
    return m_out + QByteArrayView("\r\n");
}

void AdifExport::finishExport()
{
    Q_ASSERT_X(m_active, "AdifExport::finishExport", "called outside an export");
    // The export ends here also when the file cannot be written.
    struct Release
    {
        AdifExport &e;
        // Runs on the normal return and on the throw alike.
        ~Release()
        {
            // Assigning a new QByteArray frees the buffer's memory, which clear() alone would
            // keep.
            e.m_out = QByteArray();
            e.m_lastLine = 0;
            // Destroying an uncommitted QSaveFile discards its temporary file.
            e.m_file.reset();
            e.m_headerLines.clear();
            e.m_record.clearLines();
            e.m_active = false;
        }
    } release{*this};

    // Ends the last line; when nothing was flushed before, the writeOut() below is what opens the
    // file.
    m_out.append("\r\n", 2);
    writeOut(m_out.constData(), m_out.size());
    if (m_error.isEmpty()) {
        if (m_direct) {
            m_file->close();
            // close() can fail on the last bytes of a stream, so its error is checked.
            if (m_file->error() == QFileDevice::NoError)
                return;
        } else if (static_cast<QSaveFile *>(m_file.get())->commit()) {
            return;
        }
    }
    // An empty m_error here means close() or commit() failed, so the device's error is taken.
    if (m_error.isEmpty())
        setError();
    throw FileError(QStringLiteral("Cannot write \"%1\": %2")
                        .arg(QDir::toNativeSeparators(m_outputFileName), m_error));
}
