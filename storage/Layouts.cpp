/*
 * Defines the field and index layouts of each table the program creates, as vectors built anew on
 * each call. Small helpers make text, date and memo fields, with width 0 for dates and memos.
 * contacts is the base that contactFieldObjects and contactFieldNames derive from, so a change to
 * it reaches both. fixedTables pairs the layouts of the eight installed tables with their file
 * names and primary keys.
 */
#include "storage/Layouts.h"

namespace Layouts {

namespace {
FieldDef text(const QString &name, int width) { return {name, FieldType::Text, width}; }
FieldDef date(const QString &name) { return {name, FieldType::Date, 0}; }
FieldDef memo(const QString &name) { return {name, FieldType::Memo, 0}; }
// These overloads turn plain ASCII literals into QString as Latin-1, so the layouts can list bare
// names.
FieldDef text(const char *name, int width) { return text(QString::fromLatin1(name), width); }
FieldDef memo(const char *name) { return memo(QString::fromLatin1(name)); }
} // namespace

FieldDefs contacts()
{
    // The order is the stored field order, and contactFieldNames returns it. There are 46 entries,
    // and the first three form the primary key.
    return {
        text(ContactField::Call, 12), date(ContactField::QsoDate), text(ContactField::TimeOn, 10), memo(ContactField::Address),
        text(ContactField::Age, 4), text(ContactField::ArrlSect, 15), text(ContactField::Band, 8), text(ContactField::Country, 25),
        text(ContactField::Comment, 100), text(ContactField::Cont, 50), text(ContactField::ContestId, 20), text(ContactField::Cqz, 4),
        text(ContactField::Dxcc, 4), text(ContactField::Freq, 10), text(ContactField::Gridsquare, 6), text(ContactField::Iota, 10),
        text(ContactField::Ituz, 3), text(ContactField::Mode, 10), text(ContactField::Name, 50), memo(ContactField::Notes),
        text(ContactField::Operator, 12), text(ContactField::Pfx, 5), text(ContactField::PropMode, 10), memo(ContactField::Qslmsg),
        date(ContactField::Qslrdate), date(ContactField::Qslsdate), text(ContactField::QslRcvd, 1), text(ContactField::QslSent, 1),
        text(ContactField::QslVia, 20), text(ContactField::QsoDateRaw, 10), text(ContactField::Qth, 50), text(ContactField::RstRcvd, 3),
        text(ContactField::RstSent, 3), text(ContactField::RxPwr, 3), text(ContactField::SatMode, 10), text(ContactField::SatName, 40),
        text(ContactField::Srx, 6), text(ContactField::State, 2), text(ContactField::Stx, 6), text(ContactField::TenTen, 6),
        text(ContactField::TimeOff, 8), text(ContactField::TxPwr, 5), text(ContactField::VeProv, 2), text(ContactField::PrintQsl, 1),
        // Location is created as wide as its field object, so the import can stamp it.
        text(ContactField::CallUsed, 20), text(ContactField::Location, 50),
    };
}

FieldDefs contactFieldObjects()
{
    FieldDefs defs = contacts();
    // Only Time_on changes, from 10 as created to 8; every other width stays as stored.
    for (FieldDef &d : defs)
        if (d.name == ContactField::TimeOn)
            d.width = 8;
    return defs;
}

IndexDefs contactIndexes()
{
    // The primary index has an empty name and is unique over the three fields, so two contacts
    // with the same call must differ in date or time.
    return {
        {QString(), {ContactField::Call, ContactField::QsoDate, ContactField::TimeOn}, true},
        {QStringLiteral("DateTime"), {ContactField::QsoDate, ContactField::TimeOn}, false},
    };
}

QStringList contactFieldNames()
{
    QStringList names;
    // Built from contacts, so the names follow its order and count.
    for (const FieldDef &d : contacts())
        names << d.name;
    return names;
}

FieldDefs options()
{
    // The station's own fields, which TextMerge reads as Options.Name.
    return {text("Name", 40), memo("Address"), text("Call", 12), text("Grid", 12),
            text("DateFormat", 30), text("ITUZone", 12), text("CQZone", 12)};
}

FieldDefs printQue()
{
    // The names here are literal strings, not ContactField constants. Qslrdate, Qslsdate and
    // Qso_date are text fields here, not date fields, and Cnty has no counterpart in contacts.
    return {
        text("Call", 12), memo("Address"), text("Age", 4), text("Arrl_sect", 15),
        text("Band", 8), text("Cnty", 25), text("Country", 50), text("Comment", 100),
        text("Cont", 50), text("Contest_id", 20), text("Cqz", 4), text("Dxcc", 4),
        text("Freq", 10), text("Gridsquare", 6), text("Iota", 10), text("Ituz", 3),
        text("Mode", 10), text("Name", 50), memo("Notes"), text("Operator", 12),
        text("Pfx", 5), text("Prop_mode", 10), memo("Qslmsg"), text("Qslrdate", 20),
        text("Qslsdate", 20), text("Qsl_rcvd", 1), text("Qsl_sent", 1), text("Qsl_via", 20),
        text("Qso_date", 15), text("QSO_date_Raw", 10), text("Qth", 50), text("Rst_rcvd", 3),
        text("Rst_sent", 3), text("Rx_pwr", 3), text("Sat_mode", 10), text("Sat_name", 40),
        text("Srx", 6), text("State", 2), text("Stx", 6), text("Ten_ten", 6),
        text("Time_off", 8), text("Time_on", 8), text("Tx_pwr", 5), text("Ve_prov", 2),
        text("PrintQSL", 1), text("Callused", 12),
    };
}

FieldDefs printQueMulti()
{
    // Call, then eight numbered groups of six fields, then Address and Country: 51 fields in all.
    // For k = 3 the group is Date3, Time3, Band3, Freq3, Mode3 and RST3.
    FieldDefs defs{text("Call", 12)};
    for (int k = 1; k <= 8; ++k) {
        const QString n = QString::number(k);
        defs << FieldDef{QStringLiteral("Date") + n, FieldType::Date, 0}
             << FieldDef{QStringLiteral("Time") + n, FieldType::Text, 8}
             << FieldDef{QStringLiteral("Band") + n, FieldType::Text, 8}
             << FieldDef{QStringLiteral("Freq") + n, FieldType::Text, 10}
             << FieldDef{QStringLiteral("Mode") + n, FieldType::Text, 10}
             << FieldDef{QStringLiteral("RST") + n, FieldType::Text, 5};
    }
    defs << memo("Address") << text("Country", 40);
    return defs;
}

FieldDefs rbFolder() { return {text("FolderId", 10), text("Name", 60), text("ParentId", 10)}; }

FieldDefs rbItem()
{
    // These are the columns TemplateStore reads and writes. Deleted is a text field, and any
    // non-empty value in it hides the row from list and find.
    return {text("ItemId", 10), text("FolderId", 10), text("Name", 60), text("ItemType", 10),
            memo("Template"), text("Size", 12), text("Modified", 20), text("Deleted", 20)};
}

FieldDefs rbTable() { return {text("TableName", 60), text("TableAlias", 60)}; }

FieldDefs rbField()
{
    return {text("TableName", 60), text("FieldName", 60), text("FieldAlias", 60),
            text("DataType", 20), text("Selectable", 1), text("Searchable", 1),
            text("Sortable", 1), text("AutoSearch", 1), text("Mandatory", 1)};
}

FieldDefs rbJoin()
{
    return {text("TableName1", 60), text("TableName2", 60), text("JoinType", 20),
            text("FieldNames1", 255), text("FieldNames2", 255), text("Operators", 60)};
}

QVector<FixedTable> fixedTables()
{
    // Builds one unnamed, unique primary index on a single field.
    auto key = [](const char *f) { return IndexDefs{{QString(), {QString::fromLatin1(f)}, true}}; };
    // The file names are spelt with the case TemplateStore opens them in ("rbFolder.db",
    // "rbItem.DB"). Tables given {} have no index.
    return {
        {QStringLiteral("Options.db"), options(), {}},
        {QStringLiteral("PrintQue.DB"), printQue(), {}},
        {QStringLiteral("PrintQueMulti.DB"), printQueMulti(), {}},
        {QStringLiteral("rbFolder.db"), rbFolder(), key("FolderId")},
        {QStringLiteral("rbItem.DB"), rbItem(), key("ItemId")},
        {QStringLiteral("rbTable.db"), rbTable(), key("TableName")},
        {QStringLiteral("rbField.db"), rbField(),
         {{QString(), {QStringLiteral("TableName"), QStringLiteral("FieldName")}, true}}},
        {QStringLiteral("rbJoin.DB"), rbJoin(), {}},
    };
}

} // namespace Layouts
