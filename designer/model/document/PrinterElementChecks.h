// The label's printer-side checks: which of the label's objects may have
// their variables kept by the printer, and the levels of the label's
// functions. They walk the label's objects, variables and functions (the
// label the supervisor serves, TSVisor::GetLabel) against what the driver
// supervisor learnt of the printer.
#pragma once

class TObject;
class TSVisor;
class TVar;

// Counts again how many objects and functions of the label use each
// variable (its UseCount): an object bound to it, a function taking it as
// input. With recountOnly nothing else happens. Otherwise every object that
// asks the printer to keep its variable is checked (CheckPrinterVariable):
// one that fails loses the request (message 1335 unless it asked by
// default). With production, a text or barcode of the printer that stops
// production checks (flag 0x20) ends the check with error 1531. True when
// every incrementing variable of the label is kept by the printer (and
// without a label).
bool CheckPrinterElements(TSVisor& visor, int recountOnly, int production);

// May the printer keep the object's variable? Clears the error details
// first; with report, each failure adds its code (1336 for an object that
// cannot hold one and 15040 are added always); with countSlots the
// printer's counter slots must hold the label's printer-kept variables
// (objects with PrinterSideVariable) plus extraObjects, times the labels
// across and down.
bool CheckPrinterVariable(const TSVisor& visor, TObject* object, TVar* var, bool report, bool countSlots,
                          int extraObjects);

// Assigns the evaluation levels of the label's functions and answers the
// highest (0 when none could be placed or without a label).
int ComputeOperatorLevels(const TSVisor& visor);
