#include "adif/ui/scrMergeContacts.h"

TfmMergeContacts::TfmMergeContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Merge Contacts"))
{
}
