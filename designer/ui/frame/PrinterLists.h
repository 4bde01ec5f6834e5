// The installed printers (designer/model/devices/VerifyPrinters.h) in the
// windows' lists: the printers whose security could be read, in the list's
// order.
#pragma once

class TComboBoxData;
class TListBoxData;

// Fills the combo box's data with the printers and selects the one named
// selected (none when it is not listed).
void FillPrinterComboBox(TComboBoxData& data, const char* selected);
// Fills the list box's data with the printers and selects the one named
// selected (when given).
void FillPrinterListBox(TListBoxData& data, const char* selected);
