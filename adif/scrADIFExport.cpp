/*
 * Builds a bare TfmForm captioned "ADIF Export" on the main window.
 */
#include "adif/scrADIFExport.h"

TfmADIFExport::TfmADIFExport(TfmMain &main) : TfmForm(main, QStringLiteral("ADIF Export"))
{
}
