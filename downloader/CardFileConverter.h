// The converter of old memory-card files (.crd, with their font descriptor
// files) into memory-card files (.mmf).
//
// The .mmf is written key by key into a copy of the target (so a target
// that exists keeps the keys the conversion does not write) and the copy
// is renamed over the target only when the whole conversion worked: a
// failed conversion leaves the old target as it was.
#pragma once

#include <QString>

// Converts source into target at the vertical resolution of the current
// printer (a context made from PrinterState's names, without device mode).
// False with the reason in *error when there is no printer context, its
// resolution is zero, a font's width does not fit the width table, or the
// target cannot be written.
bool ConvertCrdToMmf(const QString& source, const QString& target, QString* error = nullptr);
// The same at a given vertical resolution (dots per inch, above 0).
bool ConvertCrdToMmfAt(const QString& source, const QString& target, int dpiY, QString* error = nullptr);
// The target proposed for a card file whose name holds ".crd" or ".CRD":
// the path up to that extension followed by ".mmf"; empty for other names.
QString ProposedMmfPath(const QString& crdPath);
