/*
 * Turns parameterless calls into tool presses on the shared BarsLibrary object, each with a fixed
 * command id, so that callers need neither the ids nor the library's header. ShowToolboxVariant
 * differs: it passes its caller's command on unchanged and unchecked. Nothing is stored here;
 * which tool is pressed is the library's affair.
 */
#include "designer/ui/frame/Toolbox.h"

#include "components/lbars/CommandIds.h"
#include "designer/ui/frame/TBarsLibrary.h"

void CheckToolboxSelect() { BarsLibrary.CheckToolbox(CM_TOOL_SELECT); }
void CheckToolboxBarcode() { BarsLibrary.CheckToolbox(CM_TOOL_BARCODE); }
void CheckToolboxGraphics() { BarsLibrary.CheckToolbox(CM_TOOL_GRAPHICS); }
void CheckToolboxText() { BarsLibrary.CheckToolbox(CM_TOOL_TEXT); }
void CheckToolboxInverse() { BarsLibrary.CheckToolbox(CM_TOOL_INVERSE); }
void CheckToolboxLine() { BarsLibrary.CheckToolbox(CM_TOOL_LINE); }
void CheckToolboxRectangle() { BarsLibrary.CheckToolbox(CM_TOOL_RECTANGLE); }
void CheckToolboxParagraph() { BarsLibrary.CheckToolbox(CM_TOOL_PARAGRAPH); }
void CheckToolboxRichText() { BarsLibrary.CheckToolbox(CM_TOOL_RICHTEXT); }
void CheckToolboxEllipse() { BarsLibrary.CheckToolbox(CM_TOOL_ELLIPSE); }
void CheckToolboxCurvedText() { BarsLibrary.CheckToolbox(CM_TOOL_CURVEDTEXT); }
void CheckToolboxFreeLine() { BarsLibrary.CheckToolbox(CM_TOOL_FREELINE); }
void ShowToolboxVariant(UINT command) { BarsLibrary.ShowToolVariant(command); }
