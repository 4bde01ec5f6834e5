// The designer's three document templates: label files (".lbl", label
// document with label view), stock files (".stk", stock document with stock
// view) and text label files (".lbt", label document with label view), in
// the order of their registration tables. The templates bind the views of
// the program's windows: the windows handed to the label document manager
// make them (TLabelWindows::MakeDocTemplates) when the manager registers them,
// and hand them here; the label model only uses them.
#pragma once

class TDocManager;
class TDocTemplate;

// Attaches the three templates to manager (taken from a manager they were
// attached to before); the first time, the windows of manager (a label
// document manager) make them.
void RegisterDocTemplates(TDocManager& manager);

// Keeps the templates the windows made (they live as long as the program).
void SetDocTemplates(TDocTemplate* label, TDocTemplate* textLabel, TDocTemplate* stock);

// The templates (they live as long as the program); null when the program's
// windows made none.
TDocTemplate* LabelTemplate();
TDocTemplate* TextLabelTemplate();
TDocTemplate* StockTemplate();
