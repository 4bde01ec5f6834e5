// The printer of a label. This is the part the variables read: whether a
// printout is running on it.
#pragma once

class TLumoPrinter {
public:
    TLumoPrinter() = default;

    // A printout is attached to the printer.
    bool IsPrinting() const { return Printing; }
    void SetPrinting(bool printing) { Printing = printing; }

private:
    bool Printing = false;
};
