#pragma once

#include "storage/FieldDef.h"

// The names of the contact table's fields, for the code that reads and writes contacts:
// a misspelt name fails to compile instead of failing when the field is looked up.
namespace ContactField {
inline const QString Call = QStringLiteral("Call");
inline const QString QsoDate = QStringLiteral("Qso_date");
inline const QString TimeOn = QStringLiteral("Time_on");
inline const QString Address = QStringLiteral("Address");
inline const QString Age = QStringLiteral("Age");
inline const QString ArrlSect = QStringLiteral("Arrl_sect");
inline const QString Band = QStringLiteral("Band");
inline const QString Country = QStringLiteral("Country");
inline const QString Comment = QStringLiteral("Comment");
inline const QString Cont = QStringLiteral("Cont");
inline const QString ContestId = QStringLiteral("Contest_id");
inline const QString Cqz = QStringLiteral("Cqz");
inline const QString Dxcc = QStringLiteral("Dxcc");
inline const QString Freq = QStringLiteral("Freq");
inline const QString Gridsquare = QStringLiteral("Gridsquare");
inline const QString Iota = QStringLiteral("Iota");
inline const QString Ituz = QStringLiteral("Ituz");
inline const QString Mode = QStringLiteral("Mode");
inline const QString Name = QStringLiteral("Name");
inline const QString Notes = QStringLiteral("Notes");
inline const QString Operator = QStringLiteral("Operator");
inline const QString Pfx = QStringLiteral("Pfx");
inline const QString PropMode = QStringLiteral("Prop_mode");
inline const QString Qslmsg = QStringLiteral("Qslmsg");
inline const QString Qslrdate = QStringLiteral("Qslrdate");
inline const QString Qslsdate = QStringLiteral("Qslsdate");
inline const QString QslRcvd = QStringLiteral("Qsl_rcvd");
inline const QString QslSent = QStringLiteral("Qsl_sent");
inline const QString QslVia = QStringLiteral("Qsl_Via");
inline const QString QsoDateRaw = QStringLiteral("QSO_date_Raw");
inline const QString Qth = QStringLiteral("Qth");
inline const QString RstRcvd = QStringLiteral("Rst_rcvd");
inline const QString RstSent = QStringLiteral("Rst_sent");
inline const QString RxPwr = QStringLiteral("Rx_pwr");
inline const QString SatMode = QStringLiteral("Sat_mode");
inline const QString SatName = QStringLiteral("Sat_name");
inline const QString Srx = QStringLiteral("Srx");
inline const QString State = QStringLiteral("State");
inline const QString Stx = QStringLiteral("Stx");
inline const QString TenTen = QStringLiteral("Ten_ten");
inline const QString TimeOff = QStringLiteral("Time_off");
inline const QString TxPwr = QStringLiteral("Tx_pwr");
inline const QString VeProv = QStringLiteral("Ve_prov");
inline const QString PrintQsl = QStringLiteral("PrintQSL");
inline const QString CallUsed = QStringLiteral("CallUsed");
inline const QString Location = QStringLiteral("Location");
} // namespace ContactField

// The layouts of every table the program keeps, as created and as its field objects
// declare them.
namespace Layouts {

// The Contacts table of a log, in stored order, as created.
FieldDefs contacts();
// The open log's field objects: as stored, but Time_on is declared 8 wide.
FieldDefs contactFieldObjects();
// The primary key (Call, Qso_date, Time_on) and the secondary index "DateTime".
IndexDefs contactIndexes();
// The 46 contact field names in stored order.
QStringList contactFieldNames();

FieldDefs options();
FieldDefs printQue();
FieldDefs printQueMulti();
FieldDefs rbFolder();
FieldDefs rbItem();
FieldDefs rbTable();
FieldDefs rbField();
FieldDefs rbJoin();

struct FixedTable
{
    QString fileName;
    FieldDefs fields;
    IndexDefs indexes;
};
// The eight tables installed with the program.
QVector<FixedTable> fixedTables();

} // namespace Layouts
