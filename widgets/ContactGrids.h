#pragma once

#include "widgets/GridColumn.h"

// The columns of the two contact lists.
namespace ContactGrids {

// The main window's list: eleven columns, Call to Name.
GridColumns mainListColumns();
// The Select Contacts for Print list: Call to RST Sent.
GridColumns selectListColumns();
// The Merge Contacts list of the target log: Date to QSL Sent.
GridColumns mergeListColumns();

} // namespace ContactGrids
