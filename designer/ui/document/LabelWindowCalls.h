// The windows' side of the label model's calls into them (TLabelHooks): the
// object wizards, the label setup, the label to insert, the printer for a
// printer model and the document templates with their views.
#pragma once

// Sets those calls of TLabelHooks; the program's start-up and every program
// that shows labels call it before the first label opens.
void InstallLabelWindowCalls();
