// The designer's three document templates: label files (".lbl", label
// document with label view), stock files (".stk", stock document with stock
// view) and text label files (".lbt", label document with label view), in
// the order of their registration tables.
#pragma once

class TDocManager;
class TDocTemplate;

// Attaches the three templates to manager (taken from a manager they were
// attached to before).
void RegisterDocTemplates(TDocManager& manager);

// The templates (they live as long as the program).
TDocTemplate* LabelTemplate();
TDocTemplate* TextLabelTemplate();
TDocTemplate* StockTemplate();
