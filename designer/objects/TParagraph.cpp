/*
 * Turns a text object into a paragraph by giving it its own type, copy and class defaults.
 */
#include "designer/objects/TParagraph.h"

#include "designer/shell/services/TDeskTop.h"

TParagraph::TParagraph(TLabel* label, int32_t id) : TText(label, id)
{
    Type = ObjectParagraph;
}

TParagraph::TParagraph(TLabel* label, int32_t id, int32_t x, int32_t y) : TText(label, id, x, y)
{
    Type = ObjectParagraph;
}

TObject* TParagraph::Clone() const
{
    // The copy is a new heap object and takes over MarkedNew too.
    return new TParagraph(*this);
}

HGLOBAL TParagraph::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsParagraph, create);
}
