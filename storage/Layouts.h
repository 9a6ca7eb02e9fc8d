#pragma once

#include "storage/FieldDef.h"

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
