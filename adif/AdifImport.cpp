#include "adif/AdifImport.h"

#include "adif/AdifTagWalker.h"
#include "adif/AdifText.h"
#include "storage/Table.h"

#include <QDate>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

enum class Conversion { Trim, TrimUpper, Date, OptionalDate, Time };

struct Mapping
{
    const char *tag;
    const char *field;
    Conversion conversion;
};

// Every ADIF field the contact record holds, including the QSL dates, the continent and
// the serial sent, so an exported log reads back whole.
const Mapping mappings[] = {
    {"CALL", "Call", Conversion::TrimUpper},
    {"ADDRESS", "Address", Conversion::Trim},
    {"AGE", "Age", Conversion::TrimUpper},
    {"ARRL_SECT", "Arrl_sect", Conversion::Trim},
    {"BAND", "Band", Conversion::TrimUpper},
    {"COUNTRY", "Country", Conversion::Trim},
    {"COMMENT", "Comment", Conversion::Trim},
    {"CONT", "Cont", Conversion::Trim},
    {"CONTEST_ID", "Contest_id", Conversion::Trim},
    {"CQZ", "Cqz", Conversion::Trim},
    {"DXCC", "Dxcc", Conversion::Trim},
    {"FREQ", "Freq", Conversion::Trim},
    {"GRIDSQUARE", "Gridsquare", Conversion::Trim},
    {"IOTA", "Iota", Conversion::Trim},
    {"ITUZ", "Ituz", Conversion::Trim},
    {"MODE", "Mode", Conversion::Trim},
    {"NAME", "Name", Conversion::Trim},
    {"NOTES", "Notes", Conversion::Trim},
    {"OPERATOR", "Operator", Conversion::Trim},
    {"PFX", "Pfx", Conversion::Trim},
    {"PROP_MODE", "Prop_mode", Conversion::Trim},
    {"QSLMSG", "Qslmsg", Conversion::Trim},
    {"QSLRDATE", "Qslrdate", Conversion::OptionalDate},
    {"QSLSDATE", "Qslsdate", Conversion::OptionalDate},
    {"QSL_RCVD", "Qsl_rcvd", Conversion::Trim},
    {"QSL_SENT", "Qsl_sent", Conversion::Trim},
    {"QSL_VIA", "Qsl_Via", Conversion::Trim},
    {"QSO_DATE", "Qso_date", Conversion::Date},
    {"QTH", "Qth", Conversion::Trim},
    {"RST_RCVD", "Rst_rcvd", Conversion::Trim},
    {"RST_SENT", "Rst_sent", Conversion::Trim},
    {"RX_PWR", "Rx_pwr", Conversion::Trim},
    {"SAT_MODE", "Sat_mode", Conversion::Trim},
    {"SAT_NAME", "Sat_name", Conversion::Trim},
    {"SRX", "Srx", Conversion::Trim},
    {"STATE", "State", Conversion::Trim},
    {"STX", "Stx", Conversion::Trim},
    {"TEN_TEN", "Ten_ten", Conversion::Trim},
    {"TIME_OFF", "Time_off", Conversion::Trim},
    {"TIME_ON", "Time_on", Conversion::Time},
    {"TX_PWR", "Tx_pwr", Conversion::Trim},
    {"VE_PROV", "Ve_prov", Conversion::Trim},
};

const std::unordered_map<std::string_view, int> &mappingIndex()
{
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < int(std::size(mappings)); ++i)
            m.emplace(mappings[i].tag, i);
        return m;
    }();
    return index;
}

int findMapping(QByteArrayView name)
{
    char upper[32];
    if (name.size() > qsizetype(sizeof upper))
        return -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    const auto &index = mappingIndex();
    const auto it = index.find(std::string_view(upper, size_t(name.size())));
    return it == index.end() ? -1 : it->second;
}

// The trimmed value as text. Only as much is decoded as a field of that width can hold,
// so a huge value costs no more than its field.
QString valueText(QByteArrayView bytes, int width)
{
    bytes = AdifText::trimmed(bytes);
    const bool utf8 = AdifText::isValidUtf8(bytes);
    if (width > 0 && bytes.size() > width) {
        if (utf8) {
            const qsizetype end = AdifText::utf8Advance(bytes, 0, width);
            if (end >= 0)
                bytes = bytes.first(end);
        } else {
            bytes = bytes.first(width);
        }
    }
    return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// Characters 1-4 the year, 5-6 the month, 7-8 the day; the text month/day/year names the
// value in the error.
QDate adifDate(const QString &value, QString *asText)
{
    const QString y = value.mid(0, 4);
    const QString m = value.mid(4, 2);
    const QString d = value.mid(6, 2);
    *asText = m + QLatin1Char('/') + d + QLatin1Char('/') + y;
    if (!allDigits(y) || !allDigits(m) || !allDigits(d))
        return QDate();
    return QDate(y.toInt(), m.toInt(), d.toInt());
}

// "HH:MM" from four characters, "HH:MM:SS" from more; a value with ":" stays as it is.
// Built from the trimmed value, so line ends and blanks never reach the key.
QString timeText(QByteArrayView value)
{
    value = AdifText::trimmed(value);
    if (value.contains(':'))
        return valueText(value, 8);
    const QString t = valueText(value, 9); // fewer than 9 characters: the whole value
    if (t.size() == 4)
        return t.mid(0, 2) + QLatin1Char(':') + t.mid(2, 2);
    return t.mid(0, 2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2);
}

} // namespace

void AdifImport::loadFile(const QString &path)
{
    setBuffer(AdifText::readFile(path));
}

void AdifImport::setBuffer(QByteArray bytes)
{
    m_buffer = std::move(bytes);
    const QByteArrayView part = AdifText::recordPart(m_buffer, [](QByteArrayView name) { return findMapping(name) >= 0; });
    m_begin = part.data() - m_buffer.constData();
    m_end = m_begin + part.size();
    m_markers = -1;
    m_records = m_stored = 0;
}

qint64 AdifImport::markerCount() const
{
    if (m_markers < 0) {
        AdifTagWalker walker(QByteArrayView(m_buffer).sliced(m_begin, m_end - m_begin));
        AdifTag tag;
        qint64 markers = 0;
        while (walker.next(tag))
            markers += tag.kind == AdifTag::Kind::EndOfRecord ? 1 : 0;
        m_markers = markers;
    }
    return m_markers;
}

qint64 AdifImport::preScan()
{
    const QByteArrayView part = QByteArrayView(m_buffer).sliced(m_begin, m_end - m_begin);
    AdifTagWalker walker(part);
    AdifTag tag;
    m_markers = 0;
    while (walker.next(tag)) {
        if (tag.kind != AdifTag::Kind::EndOfRecord)
            continue;
        ++m_markers;
        if (m_progress)
            m_progress(Phase::Scan, walker.position(), walker.size());
        if (m_keepResponsive)
            m_keepResponsive();
    }
    return m_markers;
}

bool AdifImport::holdsRecord() const
{
    AdifTagWalker walker(QByteArrayView(m_buffer).sliced(m_begin, m_end - m_begin));
    AdifTag tag;
    while (walker.next(tag))
        if (tag.kind == AdifTag::Kind::EndOfRecord)
            return true;
    return false;
}

void AdifImport::read(Table &contacts)
{
    m_records = m_stored = 0;
    if (m_progress)
        m_progress(Phase::Read, 0, markerCount());

    ControlsDisabled suspended(contacts);
    BulkTransaction transaction(contacts);

    std::vector<Field> fields;
    fields.reserve(std::size(mappings));
    for (const Mapping &m : mappings)
        fields.push_back(contacts.fieldByName(QLatin1String(m.field)));
    Field call = contacts.fieldByName(QStringLiteral("Call"));
    Field country = contacts.fieldByName(QStringLiteral("Country"));
    Field contestId = contacts.fieldByName(QStringLiteral("Contest_id"));
    Field qsoDate = contacts.fieldByName(QStringLiteral("Qso_date"));
    Field qsoDateRaw = contacts.fieldByName(QStringLiteral("QSO_date_Raw"));
    Field callUsed = contacts.fieldByName(QStringLiteral("CallUsed"));
    Field location = contacts.fieldByName(QStringLiteral("Location"));
    const int callMapping = findMapping("CALL");
    const QString stampCallUsed = m_options.callUsed.toUpper();

    // The parser gives the same answer for the same call, so a record's field tags
    // (and a run of records with one call) cost one lookup.
    QString lookedUpCall;
    QString lookedUpCountry;
    bool lookedUp = false;

    const QByteArrayView part = QByteArrayView(m_buffer).sliced(m_begin, m_end - m_begin);
    AdifTagWalker walker(part);
    AdifTag tag;
    bool pending = false;
    try {
        while (walker.next(tag)) {
            if (tag.kind == AdifTag::Kind::EndOfRecord) {
                ++m_records;
                if (pending) {
                    pending = false;
                    if (contestId.asString().isEmpty() || m_options.forceContest)
                        contestId.setAsString(m_options.contestId);
                    callUsed.setAsString(stampCallUsed);
                    location.setAsString(m_options.location);
                    QString raw = qsoDate.asString();
                    raw.remove(QLatin1Char('-'));
                    qsoDateRaw.setAsString(raw);
                    try {
                        contacts.post();
                        ++m_stored;
                    } catch (const KeyViolation &) {
                        contacts.cancel(); // a contact already in the log
                    }
                }
                if (m_progress)
                    m_progress(Phase::Read, m_records, m_markers);
                if (m_keepResponsive)
                    m_keepResponsive();
                continue;
            }
            if (tag.kind != AdifTag::Kind::Field)
                continue;

            if (!pending) {
                contacts.append();
                pending = true;
            }
            const int mapping = findMapping(tag.name);
            if (mapping == callMapping)
                call.setAsString(AdifText::upperAscii(valueText(tag.value, call.width())));

            // The country follows the call before each field tag's own value is set, so
            // a COUNTRY from the file stands only when no later field tag replaces it.
            if (m_lookup) {
                const QString c = call.asString();
                if (!lookedUp || c != lookedUpCall) {
                    lookedUpCall = c;
                    lookedUpCountry = m_lookup(c);
                    lookedUp = true;
                }
                if (!lookedUpCountry.isNull())
                    country.setAsString(lookedUpCountry);
            }

            if (mapping < 0 || mapping == callMapping)
                continue;
            Field &field = fields[size_t(mapping)];
            switch (mappings[mapping].conversion) {
            case Conversion::Trim:
                field.setAsString(valueText(tag.value, field.width()));
                break;
            case Conversion::TrimUpper:
                field.setAsString(AdifText::upperAscii(valueText(tag.value, field.width())));
                break;
            case Conversion::Time:
                field.setAsString(timeText(tag.value));
                break;
            case Conversion::Date:
            case Conversion::OptionalDate: {
                const QString text = valueText(tag.value, 16);
                QString asText;
                const QDate date = adifDate(text, &asText);
                if (date.isValid())
                    field.setAsDate(date);
                else if (mappings[mapping].conversion == Conversion::Date)
                    throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(asText));
                else
                    field.clear(); // a QSL date that is missing or unreadable stays blank
                break;
            }
            }
        }
    } catch (const KestriloError &e) {
        if (contacts.state() == Table::State::Insert)
            contacts.cancel();
        commitOrForget(transaction, &e);
        throw;
    }
    // A record without an end-of-record marker is not stored.
    if (pending)
        contacts.cancel();
    commitOrForget(transaction, nullptr);
}

void AdifImport::commitOrForget(BulkTransaction &transaction, const KestriloError *stop)
{
    // The count says what the log holds: nothing of a transaction whose commit failed.
    try {
        if (stop)
            transaction.commitAfter(*stop);
        else
            transaction.commit();
    } catch (...) {
        m_stored = 0;
        throw;
    }
}

void AdifImport::run(Table &contacts, const QString &path)
{
    loadFile(path);
    if (showsProgress())
        preScan();
    read(contacts);
}
