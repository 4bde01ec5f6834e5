/*
 * Checks the text of a multi-line variable and, where it can, repairs it by moving line breaks.
 * CheckText tests the characters first, then lets Rewrap break over-long lines on a copy, and
 * hands the result back only if both succeed. IsValidInput applies this to an edit control or a
 * character buffer and writes back only text that changed.
 */
#include "designer/model/variables/TVarValidator.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/variables/TFormat.h"

#include <algorithm>
#include <cstring>

int SplitTextLines(const std::string& text, std::vector<int>* lengths, std::vector<int>* expandedLengths,
                   std::vector<int>* starts)
{
    if (lengths)
        lengths->clear();
    if (expandedLengths)
        expandedLengths->clear();
    if (starts)
        starts->clear();
    int count = 0;
    size_t begin = 0;
    for (;;) {
        size_t brk = text.find("\r\n", begin);
        size_t end = brk == std::string::npos ? text.size() : brk;
        std::string line = text.substr(begin, end - begin);
        if (starts)
            starts->push_back(int(begin));
        if (lengths)
            lengths->push_back(int(line.size()));
        if (expandedLengths)
            expandedLengths->push_back(ExpandSpecialCharacters(TLumoContents(line), true).length());
        ++count;
        if (brk == std::string::npos)
            break;
        begin = brk + 2;
    }
    return count;
}

TVarValidator::TVarValidator(TValidatedText* edit, int32_t maxLines, int32_t lineLength, bool wordWrap,
                             const TCharSet& allowed, bool editControlMode)
    : TFilterValidator(allowed), MaxLines(maxLines), LineLength(lineLength), WordWrap(wordWrap), Edit(edit),
      EditControlMode(editControlMode)
{
}

int64_t TVarValidator::BufferCapacity() const
{
    // Three lines of 10 give 30 plus 4 for the two breaks, so 34; with MaxLines 0 the sum is -2
    // and is raised to 0.
    int64_t capacity = int64_t(MaxLines) * LineLength + 2 * (int64_t(MaxLines) - 1);
    return std::max<int64_t>(capacity, 0);
}

bool TVarValidator::Rewrap(std::string& s) const
{
    std::vector<int> lengths;
    std::vector<int> expanded;
    std::vector<int> starts;
    int count = SplitTextLines(s, &lengths, &expanded, &starts);
    if (count > MaxLines)
        return false;
    for (int i = 0; i < count; ++i) {
        if (expanded[size_t(i)] <= LineLength)
            continue;
        // A line length below 1 holds no character at all.
        if (LineLength < 1)
            return false;
        const size_t start = size_t(starts[size_t(i)]);
        const size_t length = size_t(lengths[size_t(i)]);
        size_t keep = std::min(size_t(LineLength), length);
        size_t restFrom = start + keep;
        if (WordWrap) {
            // Looks back for a blank that still fits in the line, where it stays: with a length of
            // 5, "ab cdef" becomes "ab " and "cdef". Position 0 is not tried, and without a blank
            // the line is cut at LineLength.
            for (size_t p = std::min(size_t(LineLength) - 1, length - 1); p >= 1; --p)
                if (s[start + p] == ' ') {
                    keep = p + 1;
                    restFrom = start + p + 1;
                    break;
                }
        }
        std::string rest = s.substr(restFrom, start + length - restFrom);
        // The old break after line i is left out, so the rest runs straight into the next line:
        // with a length of 5 and no word wrap, "abcdefg" and "hi" become "abcde" and "fghi".
        std::string next = i + 1 < count ? s.substr(size_t(starts[size_t(i) + 1])) : std::string();
        s = s.substr(0, start + keep) + "\r\n" + rest + next;
        // The offsets are stale once s has changed; the new split also lets the next round check
        // the line that received the rest.
        count = SplitTextLines(s, &lengths, &expanded, &starts);
        if (count > MaxLines)
            return false;
    }
    return true;
}

bool TVarValidator::CheckText(std::string& text)
{
    if (!AllCharsValid(text.c_str()))
        return false;
    std::string s = text;
    if (!Rewrap(s))
        return false;
    text = s;
    AcceptedText = s;
    return true;
}

bool TVarValidator::IsValidInput(char* text, bool)
{
    if (EditControlMode && Edit) {
        std::string s = Edit->ValidatedText();
        const std::string typed = s;
        if (!CheckText(s))
            return false;
        if (s != typed)
            Edit->SetValidatedText(s);
        return true;
    }
    if (!text)
        return true;
    std::string s = text;
    const std::string typed = s;
    if (!CheckText(s))
        return false;
    if (s != typed) {
        // The terminating zero goes to index n, so the buffer needs room for BufferCapacity() + 1
        // characters.
        size_t n = size_t(std::min<int64_t>(int64_t(s.size()), BufferCapacity()));
        std::memcpy(text, s.data(), n);
        text[n] = '\0';
    }
    return true;
}

void TVarValidator::Error(HWND owner)
{
    ShowMessageById(Edit ? Edit->ValidatedTextOwner() : owner, InvalidCharactersMessageId);
}
