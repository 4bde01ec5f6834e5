// The windows that an owner which is no label document hands to the label
// it holds: a stock document hands its label the windows of its manager
// when it starts (a label document's label reaches them through its
// document, a label made alone takes them when it is made). The label asks
// for them in TLabel::Windows and forgets them when it goes.
#pragma once

class TLabel;
class TLabelWindows;

// Hands windows to label (null: takes them back).
void HandWindowsToLabel(const TLabel& label, TLabelWindows* windows);
// The windows handed to label, or null.
TLabelWindows* WindowsHandedToLabel(const TLabel& label);
