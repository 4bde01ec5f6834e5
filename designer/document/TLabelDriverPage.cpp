// The object dialogue with the label-printer driver.
// Interim: the records and pictures are filled in with the object dialogue;
// until then nothing is sent for the label position.
#include "designer/document/TLabel.h"
#include "designer/printing/DriverRequest.h"

int TLabel::SendPageToDriver(TPrintDC&, const DriverRequestEntry*, int, int)
{
    return 0;
}

int TLabel::SendObjectAsPicture(TPrintDC&, int, int)
{
    return 0;
}

int TLabel::SendLabelAsDeviceBitmap(TPrintDC&, int, int)
{
    return 0;
}
