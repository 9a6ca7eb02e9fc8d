#include "app/scrRecordDelete.h"

TfmRecordDelete::TfmRecordDelete(TfmMain &main) : TfmForm(main, QStringLiteral("Erase Contact Data"))
{
}
