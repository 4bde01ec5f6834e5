/*
 * Gives a text object the rich-text type and class defaults, and hands it to an outside editor
 * when one is bound.
 */
#include "designer/objects/TRTFText.h"

#include "designer/shell/services/TDeskTop.h"

TRTFText::TRTFText(TLabel* label, int32_t id) : TText(label, id)
{
    Type = ObjectRichText;
}

TRTFText::TRTFText(TLabel* label, int32_t id, int32_t x, int32_t y) : TText(label, id, x, y)
{
    Type = ObjectRichText;
}

TObject* TRTFText::Clone() const
{
    return new TRTFText(*this);
}

HGLOBAL TRTFText::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsRichText, create);
}

bool TRTFText::RunExternalEditor()
{
    if (!ExternalEditor)
        return false;
    const bool ran = ExternalEditor(*this);
    // The editor works on the object directly, so its old measurements may no longer fit.
    if (ran)
        NeedsRecalc = 1;
    return ran;
}
