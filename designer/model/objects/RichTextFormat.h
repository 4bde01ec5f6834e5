// Our reader and writer of the Rich Text Format, over QTextDocument, for
// what the rich-text object keeps: the font and colour tables, font faces and
// sizes, bold, italic, underline, colour, paragraph alignment, paragraphs,
// line breaks, tabs, escaped and Unicode characters, the rows of tables (one
// paragraph each, their cells a tab apart), and the locked spans
// ("\fl" ... "\fl0") inside which best fit keeps the sizes. Other control
// words and destinations are skipped. Text without a size word is 12 points
// and text without a font word is in the default font ("\deff"), as RTF
// has it.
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

// What makes an RTF text damaged: the document's group is never closed
// (the text ends early or braces are missing), a control character (a byte
// below 32 other than tab, carriage return and line feed) stands inside the
// document, or groups are nested deeper than any document nests them.
// Text after the document's closing brace (a trailing zero, a line end) is
// no damage: other programs write it.
enum class RtfDamage { None, UnclosedGroup, ControlCharacter, TooDeep };

// Reads RTF into the document (replacing its contents). Damaged input is
// read as far as it is valid: unbalanced braces, unknown or overlong
// control words, huge numbers, "\bin" data, deep nesting and bad escapes
// never stop the reader; damage, when asked for, tells what was wrong
// (None for sound RTF). Answers false when the text is not RTF (nothing is
// read then, and it is no damage).
bool ReadRtf(std::string_view rtf, QTextDocument& document, RtfDamage* damage = nullptr);

// The damage of a text read as RTF (None for sound RTF and for text that
// is not RTF at all).
RtfDamage CheckRtf(std::string_view rtf);

// Writes the document as RTF: plain ASCII, other characters as "\u".
std::string WriteRtf(const QTextDocument& document);
