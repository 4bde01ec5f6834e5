// The windows' side of the label model's calls into them (TLabelWindows):
// the object wizards, the label setup, the label to insert, a picture, the
// printer for a printer model, the document templates with their views, the
// view's in-place editor of a new text and the editors of the text kinds
// without a wizard, and the tool bars.
#pragma once

class TLabelWindows;

// The program's windows as the label model asks for them; the windows'
// document manager (lumoDocManager) hands them to the label model's manager
// it is, and so to every label of its documents.
TLabelWindows& ProgramLabelWindows();
