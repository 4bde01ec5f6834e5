// The windows' side of the label model's calls into them (TLabelHooks): the
// object wizards, the label setup, the label to insert, the printer for a
// printer model and the document templates with their views.
#pragma once

#include <string>
#include <vector>

// Sets those calls of TLabelHooks, and the model's calls of the tool bars
// (ToolBarState); the program's start-up and every program that shows labels
// call it before the first label opens.
void InstallLabelWindowCalls();

// The names of the label model's calls into the windows that are still
// empty: the hooks of TLabelHooks (those InstallLabelWindowCalls sets, the
// view's in-place editor and the editors of the text kinds) and the rich-text
// editor that the automation's editor server opens. The start-up refuses to
// go on while one is empty.
std::vector<std::string> UnsetLabelWindowCalls();
