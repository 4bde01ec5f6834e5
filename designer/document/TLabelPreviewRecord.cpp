// The preview records of a label file. No picture of the label is rendered
// for them yet: each record holds a byte count of 0, which the open dialog's
// preview loader reads as a label without a preview.
#include "designer/document/TLabel.h"

#include "components/lgood/TIO.h"

void TLabel::WritePreview(TIO& io)
{
    io.WriteULong(nullptr, 0);
}

void TLabel::WriteLargePreview(TIO& io)
{
    io.WriteULong(nullptr, 0);
}
