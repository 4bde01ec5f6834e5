// The error detail list: before a message is shown, the code that found the
// problem collects up to 10 error codes with a text each and up to 10
// message texts with their source; the next message shows them under its
// own text and empties the list.
//
// Details belong to the action of the program that collected them (one user
// command, one command of a command file). When an action ends without
// showing a message, its details are abandoned: they are dropped instead of
// appearing under a message of a later action. TExtLumoError::EndOfAction
// marks that end; ExpireErrorDetailsWhenIdle lets the message loop mark it
// each time the program falls idle.
#pragma once

#include "components/lgood/TLumoContents.h"

#include <cstdint>

// An error code that the message server resolves into its text (such as
// 1095, 15001, 15002 or 15030) and the detail that goes with it.
struct TExtLumoErrorStruct {
    int32_t Code = 0;
    TLumoContents Text;
};

// A message text, typically the error text of another component, and where
// it comes from ("Stock Management Module", or empty).
struct TExtLumoErrorStrings {
    TLumoContents Text;
    TLumoContents Source;
};

class TExtLumoError {
public:
    static constexpr int MaxEntries = 10;

    TExtLumoError();

    // Stores (code, text) as the next code entry and answers 0; -1 and
    // nothing stored when 10 code entries are held.
    int AddCode(int32_t code, const TLumoContents& text);
    // Stores (text, source) as the next text entry and answers 0; -1 and
    // nothing stored when 10 text entries are held.
    int AddMessage(const TLumoContents& text, const TLumoContents& source);
    // All codes become 0 and all texts empty; the counts stay.
    void Reset();
    // Empties the list (Reset and both counts 0) when it holds anything.
    void Clear();

    int GetCodeCount() const;
    int GetCount() const;
    // Code and text of code entry n, answer 0; for n outside 0..count-1
    // code -1, an empty text and answer -1.
    int GetEntry(int32_t& code, TLumoContents& text, int n) const;
    // Text and source of text entry n, answer 0; outside the entries both
    // empty and answer -1.
    int GetTextEntry(int n, TLumoContents& text, TLumoContents& source) const;

    // Ends the current action of the program: whatever any list holds now
    // was abandoned and is dropped before the list is next used.
    static void EndOfAction();

private:
    // Drops the entries of an action that has ended.
    void DropAbandoned() const;

    mutable TExtLumoErrorStruct codes_[MaxEntries];
    mutable TExtLumoErrorStrings texts_[MaxEntries];
    mutable int32_t codeCount_ = 0;
    mutable int32_t textCount_ = 0;
    // The action during which the present entries were collected.
    mutable uint64_t action_ = 0;
    static uint64_t currentAction_;
};

// The program's one error detail list.
TExtLumoError& ExtLumoError();

// Ends the current action each time the program's outermost message loop
// falls idle (not in the loops of modal dialogs and message boxes, which
// run inside an action). Needs the QCoreApplication; without one it does
// nothing and answers false. Calling it again changes nothing.
bool ExpireErrorDetailsWhenIdle();
