#include "adif/AdifExport.h"

#include "storage/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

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
constexpr AdifField lineOrder[] = {F::Address, F::Notes, F::Qslmsg, F::Rig};
static_assert(std::size(tagOrder) + std::size(lineOrder) == AdifFieldCount);

bool isBlankOrControl(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || (u >= 0x7F && u <= 0x9F);
}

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

void appendName(QByteArray &out, AdifField field)
{
    const QLatin1StringView name = AdifFields::tagName(field);
    out.append(name.data(), name.size());
}

} // namespace

AdifExport::AdifExport() = default;

// An export that was never finished leaves no file: the temporary one is discarded.
AdifExport::~AdifExport() = default;

bool AdifExport::isStream(const QString &path)
{
    // Paths under /dev and /proc name a process's streams even where they lead to a
    // regular file (/dev/stdout redirected to one): that file is the caller's to keep.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean.startsWith(QLatin1String("/dev/")) || clean.startsWith(QLatin1String("/proc/")))
        return true;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void AdifExport::beginExport()
{
    m_fieldSet.clear();
    m_headerLines.clear();
    m_record.clearLines();
    m_out.clear();
    m_lastLine = 0;
    m_file.reset();
    m_error.clear();
    m_active = true;
}

void AdifExport::writeOut(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return;
    if (!m_file) {
        // A device or a pipe (/dev/stdout, a FIFO) is written into; replacing it by a
        // regular file would take it away from whoever reads it.
        m_direct = isStream(m_outputFileName);
        if (m_direct)
            m_file = std::make_unique<QFile>(m_outputFileName);
        else
            m_file = std::make_unique<QSaveFile>(m_outputFileName);
        // Unbuffered, because QSaveFile misses a write that fails only when its buffer
        // is flushed at commit, and would then rename a cut-off file into place.
        // A regular file reached through /dev/stdout is the shell's: added to, not cut.
        const bool regular = m_direct && QFileInfo(m_outputFileName).isFile();
        const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered | (regular ? QIODevice::Append : QIODevice::NotOpen);
        if (!m_file->open(mode)) {
            setError();
            return;
        }
    }
    qsizetype written = 0;
    while (written < size) {
        const qint64 n = m_file->write(data + written, size - written);
        if (n <= 0) {
            setError();
            if (!m_direct)
                static_cast<QSaveFile *>(m_file.get())->cancelWriting();
            return;
        }
        written += n;
    }
}

void AdifExport::setError()
{
    m_error = m_file->error() == QFileDevice::ResourceError ? QStringLiteral("The disk is full") : m_file->errorString();
    if (m_error.isEmpty())
        m_error = QStringLiteral("Write error");
}

// The last line stays: the next tag may still be packed onto it.
void AdifExport::flushCompleteLines()
{
    if (m_lastLine < FlushSize)
        return;
    writeOut(m_out.constData(), m_lastLine);
    m_out.remove(0, m_lastLine);
    m_lastLine = 0;
}

void AdifExport::appendTag(const char *tag, qsizetype size)
{
    if (m_out.size() - m_lastLine + size > m_maxLineLength) {
        m_out.append("\r\n", 2);
        m_lastLine = m_out.size();
    }
    m_out.append(tag, size);
}

void AdifExport::appendLine(QByteArrayView line)
{
    m_out.append("\r\n", 2);
    m_lastLine = m_out.size();
    m_out.append(line);
}

void AdifExport::appendLine(const QString &line)
{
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

void AdifExport::writeRecord(const AdifFieldSet &set, AdifRecord &record)
{
    Q_ASSERT_X(m_active, "AdifExport::writeRecord", "called outside an export");
    QByteArray &value = m_value;
    for (AdifField field : tagOrder) {
        if (!set.contains(field))
            continue;
        m_tag.truncate(0);
        m_tag.append('<');
        appendName(m_tag, field);
        if (AdifFields::kind(field) == AdifFieldKind::Boolean) {
            m_tag.append(record.flag(field) == 1 ? ":1>T" : ":1>F");
        } else {
            value.truncate(0);
            appendUtf8(value, trimmed(record.text(field)));
            m_tag.append(':');
            appendNumber(m_tag, value.size());
            m_tag.append('>');
            m_tag.append(value);
        }
        appendTag(m_tag.constData(), m_tag.size());
    }
    for (AdifField field : lineOrder) {
        if (!set.contains(field))
            continue;
        QStringList &lines = record.lines(field);
        value.truncate(0);
        for (const QString &line : lines) {
            appendUtf8(value, line);
            value.append("\r\n", 2);
        }
        m_tag.truncate(0);
        m_tag.append('<');
        appendName(m_tag, field);
        m_tag.append(':');
        appendNumber(m_tag, value.size());
        m_tag.append('>');
        appendLine(QByteArrayView(m_tag));
        for (const QString &line : lines)
            appendLine(line);
    }
    record.clearLines();
    appendLine(QByteArrayView("<EOR>"));
    appendLine(QByteArrayView());
    appendLine(QByteArrayView());
    flushCompleteLines();
}

QByteArray AdifExport::text() const
{
    return m_out + QByteArrayView("\r\n");
}

void AdifExport::finishExport()
{
    Q_ASSERT_X(m_active, "AdifExport::finishExport", "called outside an export");
    // The export ends here also when the file cannot be written.
    struct Release
    {
        AdifExport &e;
        ~Release()
        {
            e.m_out = QByteArray();
            e.m_lastLine = 0;
            e.m_file.reset();
            e.m_headerLines.clear();
            e.m_record.clearLines();
            e.m_active = false;
        }
    } release{*this};

    m_out.append("\r\n", 2);
    writeOut(m_out.constData(), m_out.size());
    if (m_error.isEmpty()) {
        if (m_direct) {
            m_file->close();
            if (m_file->error() == QFileDevice::NoError)
                return;
        } else if (static_cast<QSaveFile *>(m_file.get())->commit()) {
            return;
        }
    }
    if (m_error.isEmpty())
        setError();
    throw FileError(QStringLiteral("Cannot write \"%1\": %2")
                        .arg(QDir::toNativeSeparators(m_outputFileName), m_error));
}
