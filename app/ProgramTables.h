#pragma once

#include "storage/Table.h"

class DataSource;

// The tables the program keeps open for all its windows, and their data sources: every
// window works on these same objects.
struct ProgramTables
{
    Table tbContacts;
    Table tbFromContacts;
    Table tbOptions;
    Table tbPrintQue;
    Table tbPrintQueMulti;
    Table tblFolder;
    Table tblItem;
    Table tblTable;
    Table tblField;
    Table tbJoin;
    DataSource *dsContacts = nullptr;
    DataSource *dsFromContacts = nullptr;
    DataSource *dsOptions = nullptr;
    DataSource *dsPrintQue = nullptr;
    DataSource *dsPrintQueMulti = nullptr;
};
