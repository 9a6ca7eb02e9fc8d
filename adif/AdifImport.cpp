#include "adif/AdifImport.h"

#include "adif/AdifTagWalker.h"
#include "adif/AdifText.h"
#include "storage/Layouts.h"
#include "storage/Table.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cstring>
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

// The mappings by tag name: an open-addressed table of FNV-1a hashes of the names in
// capitals, since every field tag of a file is looked up.
constexpr int SlotCount = 256;

quint32 hashStep(quint32 hash, char c)
{
    return (hash ^ uchar(c)) * 16777619u;
}

constexpr quint32 HashStart = 2166136261u;

const std::array<qint8, SlotCount> &mappingSlots()
{
    static const std::array<qint8, SlotCount> table = [] {
        std::array<qint8, SlotCount> t;
        t.fill(-1);
        for (int i = 0; i < int(std::size(mappings)); ++i) {
            quint32 hash = HashStart;
            for (const char *c = mappings[i].tag; *c; ++c)
                hash = hashStep(hash, *c);
            quint32 slot = hash % SlotCount;
            while (t[slot] >= 0)
                slot = (slot + 1) % SlotCount;
            t[slot] = qint8(i);
        }
        return t;
    }();
    return table;
}

int findMapping(QByteArrayView name)
{
    char upper[32];
    if (name.size() > qsizetype(sizeof upper))
        return -1;
    quint32 hash = HashStart;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        hash = hashStep(hash, upper[i]);
    }
    const auto &table = mappingSlots();
    for (quint32 slot = hash % SlotCount; table[slot] >= 0; slot = (slot + 1) % SlotCount) {
        const char *tag = mappings[table[slot]].tag;
        if (std::strlen(tag) == size_t(name.size()) && std::memcmp(tag, upper, size_t(name.size())) == 0)
            return table[slot];
    }
    return -1;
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

// A view of the bytes that is never null: a null view stores a blank date.
QByteArrayView textView(const QByteArray &bytes)
{
    return QByteArrayView(bytes.constData(), bytes.size());
}

// The UTF-8 a text field stores for the text: cut to its width as the field cuts it.
QByteArray storedBytes(const QString &text, int width)
{
    return cutToWidth(text, width).toUtf8();
}

// What a text field of that width stores for the value: trimmed, decoded as UTF-8 where
// it is valid and as Latin-1 where not, cut to the width, letters a to z in capitals when
// upper is set. Most values are the file's own bytes already; only the others are
// converted into scratch, and the rare one with characters past U+07FF takes the text
// route, so the result is always the one the field's text gives.
QByteArrayView storedText(QByteArrayView value, int width, bool upper, QByteArray &scratch)
{
    value = AdifText::trimmed(value);
    const auto *p = reinterpret_cast<const uchar *>(value.data());
    const qsizetype n = value.size();
    bool ascii = true;
    bool beyondTwoBytes = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            ascii = false;
            if (p[i] >= 0xE0)
                beyondTwoBytes = true;
        }
    }
    if (!ascii && AdifText::isValidUtf8(value)) {
        if (beyondTwoBytes) {
            const QString text = valueText(value, width);
            scratch = storedBytes(upper ? AdifText::upperAscii(text) : text, width);
            return textView(scratch);
        }
        // Characters of one or two bytes: the width counts them, not the bytes.
        if (width > 0) {
            if (const qsizetype end = AdifText::utf8Advance(value, 0, width); end >= 0)
                value = value.first(end);
        }
    } else {
        if (width > 0 && n > width)
            value = value.first(width);
        if (!ascii) {
            // Latin-1: every byte is a character.
            scratch.resize(value.size() * 2);
            char *out = scratch.data();
            for (const char c : value) {
                const uchar u = uchar(c);
                if (u < 0x80) {
                    *out++ = c;
                } else {
                    *out++ = char(0xC0 | (u >> 6));
                    *out++ = char(0x80 | (u & 0x3F));
                }
            }
            scratch.truncate(out - scratch.data());
            value = scratch;
        }
    }
    if (upper) {
        bool lower = false;
        for (const char c : value)
            lower = lower || (c >= 'a' && c <= 'z');
        if (lower) {
            if (value.data() != scratch.constData())
                scratch = value.toByteArray();
            for (char &c : scratch)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            return textView(scratch);
        }
    }
    return value.isNull() ? QByteArrayView("", 0) : value;
}

// The bytes first..first+count of the value, as QString::mid() takes characters.
QByteArrayView midBytes(QByteArrayView value, qsizetype first, qsizetype count)
{
    if (first >= value.size())
        return {};
    return value.sliced(first, std::min(count, value.size() - first));
}

// What timeText() gives, cut to the field's width, as UTF-8.
QByteArrayView storedTime(QByteArrayView value, int width, QByteArray &scratch)
{
    const QByteArrayView trimmed = AdifText::trimmed(value);
    for (const char c : trimmed)
        if (uchar(c) >= 0x80) {
            scratch = storedBytes(timeText(value), width);
            return textView(scratch);
        }
    if (trimmed.contains(':'))
        return storedText(trimmed, width > 0 ? std::min(width, 8) : 8, false, scratch);
    const QByteArrayView t = trimmed.first(std::min<qsizetype>(trimmed.size(), 9));
    scratch.truncate(0);
    scratch.append(midBytes(t, 0, 2)).append(':').append(midBytes(t, 2, 2));
    if (t.size() != 4)
        scratch.append(':').append(midBytes(t, 4, 2));
    if (width > 0 && scratch.size() > width)
        scratch.truncate(width);
    return textView(scratch);
}

// The digits of a date's part as a number, or -1 when it is empty or holds any other character.
int digitsValue(QByteArrayView part)
{
    if (part.isEmpty())
        return -1;
    int v = 0;
    for (const char c : part) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The stored yyyy-MM-dd of an ADIF date as adifDate() reads it, into scratch; false when
// it is no valid date.
bool storedDate(QByteArrayView value, QByteArray &scratch)
{
    value = AdifText::trimmed(value);
    const int y = digitsValue(midBytes(value, 0, 4));
    const int m = digitsValue(midBytes(value, 4, 2));
    const int d = digitsValue(midBytes(value, 6, 2));
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return false;
    scratch.resize(10);
    char *o = scratch.data();
    o[0] = char('0' + y / 1000);
    o[1] = char('0' + y / 100 % 10);
    o[2] = char('0' + y / 10 % 10);
    o[3] = char('0' + y % 10);
    o[4] = '-';
    o[5] = char('0' + m / 10);
    o[6] = char('0' + m % 10);
    o[7] = '-';
    o[8] = char('0' + d / 10);
    o[9] = char('0' + d % 10);
    return true;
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

    // A contact is gathered as the UTF-8 each field stores, one view per field, and
    // stored in one step: the values go to the store as bytes.
    const int fieldCount = contacts.fieldCount();
    std::vector<QByteArrayView> blank(static_cast<size_t>(fieldCount));
    std::vector<int> widths(static_cast<size_t>(fieldCount));
    for (int i = 0; i < fieldCount; ++i) {
        const Field f = contacts.field(i);
        blank[size_t(i)] = f.type() == FieldType::Date ? QByteArrayView() : QByteArrayView("", 0);
        widths[size_t(i)] = f.width();
    }
    std::vector<int> fieldOf;
    fieldOf.reserve(std::size(mappings));
    for (const Mapping &m : mappings)
        fieldOf.push_back(contacts.fieldByName(QLatin1String(m.field)).index());
    const int call = contacts.fieldByName(ContactField::Call).index();
    const int country = contacts.fieldByName(ContactField::Country).index();
    const int contestId = contacts.fieldByName(ContactField::ContestId).index();
    const int qsoDate = contacts.fieldByName(ContactField::QsoDate).index();
    const int qsoDateRaw = contacts.fieldByName(ContactField::QsoDateRaw).index();
    const int callUsed = contacts.fieldByName(ContactField::CallUsed).index();
    const int location = contacts.fieldByName(ContactField::Location).index();
    const int callMapping = findMapping("CALL");
    const QByteArray stampContestId = storedBytes(m_options.contestId, widths[size_t(contestId)]);
    const QByteArray stampCallUsed = storedBytes(m_options.callUsed.toUpper(), widths[size_t(callUsed)]);
    const QByteArray stampLocation = storedBytes(m_options.location, widths[size_t(location)]);

    std::vector<QByteArrayView> row;
    std::vector<QByteArray> scratch(static_cast<size_t>(fieldCount)); // a field's converted value
    QByteArray raw;

    // The parser gives the same answer for the same call, so a record's field tags
    // (and a run of records with one call) cost one lookup. The country's bytes are
    // replaced only by another country, so a record's view of them stays valid.
    QByteArray lookedUpCall;
    QByteArray lookedUpCountry;
    bool knownCountry = false;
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
                    if (row[size_t(contestId)].isEmpty() || m_options.forceContest)
                        row[size_t(contestId)] = textView(stampContestId);
                    row[size_t(callUsed)] = textView(stampCallUsed);
                    row[size_t(location)] = textView(stampLocation);
                    raw.truncate(0);
                    for (const char c : row[size_t(qsoDate)])
                        if (c != '-')
                            raw.append(c);
                    row[size_t(qsoDateRaw)] = storedText(raw, widths[size_t(qsoDateRaw)], false, scratch[size_t(qsoDateRaw)]);
                    try {
                        contacts.insertRecord(row.data());
                        ++m_stored;
                    } catch (const KeyViolation &) {
                        // a contact already in the log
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
                row = blank;
                pending = true;
            }
            const int mapping = findMapping(tag.name);
            if (mapping == callMapping)
                row[size_t(call)] = storedText(tag.value, widths[size_t(call)], true, scratch[size_t(call)]);

            // The country follows the call before each field tag's own value is set, so
            // a COUNTRY from the file stands only when no later field tag replaces it.
            if (m_lookup) {
                const QByteArrayView c = row[size_t(call)];
                if (!lookedUp || c != lookedUpCall) {
                    lookedUpCall = c.toByteArray();
                    const QString found = m_lookup(QString::fromUtf8(c));
                    knownCountry = !found.isNull();
                    if (knownCountry)
                        lookedUpCountry = storedBytes(found, widths[size_t(country)]);
                    lookedUp = true;
                }
                if (knownCountry)
                    row[size_t(country)] = textView(lookedUpCountry);
            }

            if (mapping < 0 || mapping == callMapping)
                continue;
            const size_t field = size_t(fieldOf[size_t(mapping)]);
            switch (mappings[mapping].conversion) {
            case Conversion::Trim:
            case Conversion::TrimUpper:
                row[field] = storedText(tag.value, widths[field], mappings[mapping].conversion == Conversion::TrimUpper,
                                        scratch[field]);
                break;
            case Conversion::Time:
                row[field] = storedTime(tag.value, widths[field], scratch[field]);
                break;
            case Conversion::Date:
            case Conversion::OptionalDate:
                if (storedDate(tag.value, scratch[field])) {
                    row[field] = textView(scratch[field]);
                } else if (mappings[mapping].conversion == Conversion::Date) {
                    QString asText;
                    adifDate(valueText(tag.value, 16), &asText);
                    throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(asText));
                } else {
                    row[field] = QByteArrayView(); // a QSL date that is missing or unreadable stays blank
                }
                break;
            }
        }
    } catch (const KestriloError &e) {
        commitOrForget(transaction, &e);
        throw;
    }
    // A record without an end-of-record marker is not stored.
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
