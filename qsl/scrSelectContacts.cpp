/*
 * Builds a form titled for print selection, with no widgets of its own.
 */
#include "qsl/scrSelectContacts.h"

TfmSelectContacts::TfmSelectContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Select Contacts for Print"))
{
}
