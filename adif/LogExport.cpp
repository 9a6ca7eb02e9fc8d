/*
 * Writes a log's contacts to an ADIF file through the caller's writer. A fixed table pairs each of
 * 42 stored field names with its ADIF field and a conversion. run() looks up each field's index
 * once, gives the writer its settings and header, then walks the log. For each record it fills a
 * value array indexed by ADIF field and hands that array to the writer. Progress goes to an
 * optional callback.
 */
#include "adif/LogExport.h"

#include "storage/Table.h"

#include <array>

const QString LogExport::CaptionStructure = QStringLiteral("Building Structure");
const QString LogExport::CaptionRecords = QStringLiteral("Building ADIF ");
const QString LogExport::CaptionDone = QStringLiteral("Done ");

namespace {

// The name and version go into headerLines(), where their lengths become the ADIF length prefixes.
const char *const ProgramName = "Kestrilo";
const char *const ProgramVersion = "2.09";

// run() acts only on Date and Time, whose stored separators it strips; None and Memo values pass
// unchanged.
enum class Conversion { None, Date, Time, Memo };

struct Mapping
{
    const char *field;
    AdifField adif;
    Conversion conversion;
};

using F = AdifField;
using C = Conversion;

// The order of this table fixes the order of the indexes run() reads, so stored[i] in the walk
// belongs to mappings[i]. Time_off has no conversion, so its colons are kept.
const Mapping mappings[] = {
    {"Call", F::Call, C::None}, {"Qso_date", F::QsoDate, C::Date},
    {"Time_on", F::TimeOn, C::Time}, {"Address", F::Address, C::Memo},
    {"Age", F::Age, C::None}, {"Arrl_sect", F::ArrlSect, C::None},
    {"Band", F::Band, C::None}, {"Country", F::Country, C::None},
    {"Comment", F::Comment, C::None}, {"Cont", F::Cont, C::None},
    {"Contest_id", F::ContestId, C::None}, {"Cqz", F::Cqz, C::None},
    {"Dxcc", F::Dxcc, C::None}, {"Freq", F::Freq, C::None},
    {"Gridsquare", F::Gridsquare, C::None}, {"Iota", F::Iota, C::None},
    {"Ituz", F::Ituz, C::None}, {"Mode", F::Mode, C::None},
    {"Name", F::Name, C::None}, {"Notes", F::Notes, C::Memo},
    {"Operator", F::Operator, C::None}, {"Pfx", F::Pfx, C::None},
    {"Prop_mode", F::PropMode, C::None}, {"Qslmsg", F::Qslmsg, C::Memo},
    {"Qslrdate", F::Qslrdate, C::Date}, {"Qslsdate", F::Qslsdate, C::Date},
    {"Qsl_rcvd", F::QslRcvd, C::None}, {"Qsl_sent", F::QslSent, C::None},
    {"Qsl_Via", F::QslVia, C::None}, {"Qth", F::Qth, C::None},
    {"Rst_rcvd", F::RstRcvd, C::None}, {"Rst_sent", F::RstSent, C::None},
    {"Rx_pwr", F::RxPwr, C::None}, {"Sat_mode", F::SatMode, C::None},
    {"Sat_name", F::SatName, C::None}, {"Srx", F::Srx, C::None},
    {"State", F::State, C::None}, {"Stx", F::Stx, C::None},
    {"Ten_ten", F::TenTen, C::None}, {"Time_off", F::TimeOff, C::None},
    {"Tx_pwr", F::TxPwr, C::None}, {"Ve_prov", F::VeProv, C::None},
};
// The count sizes the per-field buffers in run() and must match the 42 fields a contact exports.
static_assert(std::size(mappings) == 42);

} // namespace

QString LogExport::defaultFileName(const QDate &day)
{
    // QDate formats in the C locale, so the name never follows the machine's settings.
    return QStringLiteral("ADIF_") + day.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".adi");
}

// The set is built from the mapping table, so it holds exactly the mapped fields.
AdifFieldSet LogExport::contactFieldSet()
{
    AdifFieldSet set;
    for (const Mapping &m : mappings)
        set.insert(m.adif);
    return set;
}

// ADIF header fields take the form <NAME:length>value. The chained arg() calls fill %1 and %2
// first, then the lengths: "Kestrilo" gives PROGRAMID:8 and "2.09" gives PROGRAMVERSION:4. The
// stamp is always 15 characters.
QStringList LogExport::headerLines(const QDateTime &writtenAt)
{
    const QString program = QLatin1String(ProgramName);
    const QString version = QLatin1String(ProgramVersion);
    const QDateTime utc = writtenAt.toUTC();
    const QString stamp = utc.toString(QStringLiteral("yyyyMMdd HHmmss"));
    return {
        QStringLiteral("ADIF Export from Kestrilo 1"),
        QStringLiteral("Written by %1 %2 <PROGRAMID:%3>%1 <PROGRAMVERSION:%4>%2")
            .arg(program, version).arg(program.size()).arg(version.size()),
        QStringLiteral("Created %1 UTC <CREATED_TIMESTAMP:%2>%3")
            .arg(utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).arg(stamp.size()).arg(stamp),
    };
}

// For "a\r\nb\n", the CR at index 1 yields "a" and skips the LF, and the LF at index 4 yields "b".
// start then equals n, so the list is ["a","b"]. "a\n\nb" gives "a", "", "b", and an empty memo
// gives an empty list.
QStringList LogExport::memoLines(const QString &memo)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = memo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = memo.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << memo.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && memo.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break is still a line; a memo ending in a break adds nothing here.
    if (start < n)
        lines << memo.mid(start);
    return lines;
}

// Without a callback, reports cost nothing.
void LogExport::report(const QString &caption, int position, int maximum) const
{
    if (m_progress)
        m_progress(caption, position, maximum);
}

int LogExport::run(Table &log, const QString &fileName)
{
    // Counting the walk costs a pass over the log; only a progress display needs it.
    const int count = m_progress ? log.recordCount() : 0;
    report(CaptionStructure, 0, count);

    // The writer gets its file, line length and header before any record. The field set stored
    // here is the one each writeRecord call receives.
    m_writer.beginExport();
    m_writer.setOutputFileName(fileName);
    m_writer.setMaxLineLength(MaxLineLength);
    // When no time was set, the moment of the export is used, in UTC.
    m_writer.headerLines() = headerLines(m_writtenAt.isValid() ? m_writtenAt : QDateTime::currentDateTimeUtc());
    m_writer.writeHeader(m_writer.headerLines());
    m_writer.fieldSet() = contactFieldSet();

    QVector<int> fields;
    fields.reserve(qsizetype(std::size(mappings)));
    for (const Mapping &m : mappings)
        fields << log.fieldByName(QLatin1String(m.field)).index();

    // The main list is not repainted meanwhile; the walk is read past the cursor, which
    // stays on its record.
    ControlsDisabled frozen(log);
    // Slots for ADIF fields outside the mapping stay empty views. Each record overwrites all 42
    // mapped slots, so no value leaks from the previous contact.
    std::array<QByteArrayView, AdifFieldCount> values{};
    // There is one buffer per mapping, so a rewritten view stays valid until writeRecord. The
    // buffers are reused across records through truncate(0).
    std::array<QByteArray, std::size(mappings)> converted;
    int counter = 0;
    report(CaptionRecords, 0, count);
    log.readWalk(fields, [&](const QByteArrayView *stored) {
        ++counter;
        report(CaptionRecords, counter, count);
        for (size_t i = 0; i < std::size(mappings); ++i) {
            const Mapping &m = mappings[i];
            QByteArrayView v = stored[i];
            // Dates are stored as yyyy-MM-dd and times as HH:MM:SS; ADIF wants digits.
            const char drop = m.conversion == Conversion::Date ? '-' : m.conversion == Conversion::Time ? ':' : 0;
            // A value without the separator is passed as stored, with no copy. For example, a
            // stored 12:34:56 becomes 123456.
            if (drop && v.contains(drop)) {
                QByteArray &digits = converted[i];
                digits.truncate(0);
                for (const char c : v)
                    if (c != drop)
                        digits.append(c);
                v = digits;
            }
            values[size_t(m.adif)] = v;
        }
        m_writer.writeRecord(m_writer.fieldSet(), values);
    });
    m_writer.finishExport();
    report(CaptionDone, count, count);
    // The counter is the number of walk callbacks, that is, the number of records written.
    return counter;
}
