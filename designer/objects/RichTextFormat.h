// Our reader and writer of the Rich Text Format, over QTextDocument, for
// what the rich-text object keeps: the font and colour tables, font faces and
// sizes, bold, italic, underline, colour, paragraph alignment, paragraphs,
// line breaks, tabs, escaped and Unicode characters, and the locked spans
// ("\fl" ... "\fl0") inside which best fit keeps the sizes. Other control
// words and destinations are skipped.
#pragma once

#include <QTextFormat>

#include <string>
#include <string_view>

class QTextDocument;

// The property of a character format that marks a locked span.
constexpr int RtfLockedProperty = QTextFormat::UserProperty + 1;

// True when the text is Rich Text Format: it begins, after white space,
// with "{\rtf".
bool IsRtfText(std::string_view text);

// Reads RTF into the document (replacing its contents). Damaged input is
// read as far as it is valid: unbalanced braces, unknown or overlong
// control words, huge numbers, "\bin" data, deep nesting and bad escapes
// never stop the reader. Answers false when the text is not RTF (nothing is
// read then).
bool ReadRtf(std::string_view rtf, QTextDocument& document);

// Writes the document as RTF: plain ASCII, other characters as "\u".
std::string WriteRtf(const QTextDocument& document);
