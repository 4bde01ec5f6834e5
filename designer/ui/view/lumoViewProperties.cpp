/*
 * Runs the properties dialog on the view's label and marks it modified only when the user answers
 * OK.
 */
#include "designer/ui/view/PropertiesDialog.h"
#include "designer/ui/view/lumoView.h"

#include "components/lbars/CommandIds.h"

void lumoView::CmLabelProperties()
{
    if (HelpModeShown(CM_LABELPROPERTIES))
        return;
    TLabel* label = GetLabel();
    if (!label)
        return;
    PropertiesDialog dialog(this, label);
    if (dialog.Execute() == IDOK)
        MarkModified();
}
