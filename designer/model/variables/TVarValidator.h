// The line check of multi-line variables: a text may have at most a given
// number of lines (separated by CR LF), each at most a given number of
// characters long (counted after special-character tokens are expanded);
// over-long lines are broken, at their last blank within the line length
// when word wrap is on, and the cut-off rest joins the front of the next
// line. A text that needs more lines than allowed is refused.
#pragma once

#include "platform/framework/TValidator.h"

#include <cstdint>
#include <string>
#include <vector>

// The lines of text, separated by "\r\n" (a text without a line break is one
// line; a text ending in "\r\n" ends with an empty line). For each line,
// when the lists are given: its start offset, its length in characters and
// its length once its special-character tokens are expanded. Answers the
// number of lines.
int SplitTextLines(const std::string& text, std::vector<int>* lengths, std::vector<int>* expandedLengths,
                   std::vector<int>* starts);

class TVarValidator : public TFilterValidator {
public:
    // edit: the control whose text is checked in edit-control mode (none
    // otherwise); allowed: the characters a text may hold at all.
    TVarValidator(TValidatedText* edit, int32_t maxLines, int32_t lineLength, bool wordWrap, const TCharSet& allowed,
                  bool editControlMode);

    // Checks the text in text (or, in edit-control mode, the edit's text).
    // When the text had to be re-wrapped, the re-wrapped text is written
    // back: into the buffer, at most BufferCapacity() characters and a
    // terminating zero (the buffer must hold that many), or into the edit.
    // On refusal nothing is written back.
    bool IsValidInput(char* text, bool suppressFill) override;
    // Message 32521 over the edit's window (or owner without an edit).
    void Error(HWND owner) override;

    // The check on a text held in a string, re-wrapped in place when it
    // passes; text is left as it was when it is refused.
    bool CheckText(std::string& text);

    // Longest text of max lines full lines with CR LF between them.
    int64_t BufferCapacity() const;
    // The text as last accepted, after re-wrapping.
    const std::string& GetAcceptedText() const { return AcceptedText; }

private:
    // Re-wraps s; false when it needs more lines than allowed.
    bool Rewrap(std::string& s) const;

    int32_t MaxLines;
    int32_t LineLength;
    bool WordWrap;
    TValidatedText* Edit;
    bool EditControlMode;
    std::string AcceptedText;
};
