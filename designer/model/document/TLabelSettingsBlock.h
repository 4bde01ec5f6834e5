// What the label's size settings (TLabelSettings.h) need the whole label
// for: their block of the label stream, a stock's whole texts at the end of
// its stream, and the paper extents of the label's printer.
#pragma once

class TIO;
class TLabel;
class TLabelSettings;

// The settings block of the label stream, in the label's file version and
// form; reading sets the label's measurement unit and the version text of
// the program that saved it.
void WriteLabelSettings(TIO& io, TLabelSettings& settings, TLabel& label);
void ReadLabelSettings(TIO& io, TLabelSettings& settings, TLabel& label);
// A stock file's title, comments and author whole, at the end of its one
// stream (the binary form holds them narrow in the settings block): written
// after everything else, read there when the stream has them.
void WriteStockTexts(TIO& io, const TLabelSettings& settings);
void ReadStockTexts(TIO& io, TLabelSettings& settings);

// The paper extents the printer accepts, in tenths of a millimetre packed
// as the capability query answers them (width in the low, length in the
// high 16 bits), or a negative value when the printer reports none. Set by
// the printer code; the default answers -1 for both.
using TPaperExtentQuery = long (*)(const TLabel& label, bool maximum);
extern TPaperExtentQuery PaperExtentQuery;
// The printer's answer through the spooler, the query's default.
long QueryPrinterPaperExtent(const TLabel& label, bool maximum);
// Fills the settings' MinPaper and MaxPaper from the label's printer: 100 x
// 100 and 14140 x 14140 tenths of a millimetre where the printer reports
// nothing, swapped in landscape, widened over the pages of a multi-page
// span, stored times 10.
void ReadPaperExtents(TLabelSettings& settings, const TLabel& label);
