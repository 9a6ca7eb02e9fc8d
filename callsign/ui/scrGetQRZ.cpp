#include "callsign/ui/scrGetQRZ.h"

TfmGetQRZ::TfmGetQRZ(TfmMain &main) : TfmForm(main, QStringLiteral("Search QRZ"))
{
}
