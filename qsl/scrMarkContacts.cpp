#include "qsl/scrMarkContacts.h"

TfmMarkContacts::TfmMarkContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Mark Contacts"))
{
}
