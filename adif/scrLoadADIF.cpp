/*
 * Builds a bare TfmForm captioned "Load ADIF" on the main window.
 */
#include "adif/scrLoadADIF.h"

TfmLoadADIF::TfmLoadADIF(TfmMain &main) : TfmForm(main, QStringLiteral("Load ADIF"))
{
}
