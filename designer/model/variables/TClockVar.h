// Date and time variables: kind 2 takes the moment from the computer's
// clock when a job starts, kind 3 prints its output picture's text, which
// the printer replaces with its own clock.
#pragma once

#include "designer/model/variables/TVar.h"

class TClockVar : public TVar {
public:
    // A clock variable of the label; its moment is now.
    explicit TClockVar(TLabelContext* label);
    // The base copy with the source's kind; its moment is now.
    explicit TClockVar(const TVar& other);
    TClockVar(const TClockVar& other) : TClockVar(static_cast<const TVar&>(other)) {}
    ~TClockVar() override;

    TVar* Clone() const override;
    int Reset(int mode) override;
    void GetDisplayValue(TLumoContents& out, bool convertDefault, bool showSample) override;
    int GetPrintValue(TLumoContents& out, TObject* object) override;

    // Takes the current moment and writes it into Value through the input
    // picture (the time for the time format, ID 7, else the date). True.
    bool SetNow();

    // ------------------------------------------------------------ fields
    TDate NowDate;
    TTime NowTime;

private:
    // The clock record of the label's printer asks for prefix and suffix
    // around printer-clock values.
    bool PrinterAddsPrefixSuffix() const;

    // Set while GetDisplayValue runs. A value outside its limits makes the
    // printed value fall back on the display value; that request, made from
    // inside our own display, is answered by the base display instead of
    // starting this one again (which would never end).
    bool InDisplay = false;
};
