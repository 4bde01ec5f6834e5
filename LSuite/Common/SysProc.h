// Text and registry helpers of the shared units.
#pragma once

#include "platform/vcl/Forms.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Replaces every occurrence of oldText in text by newText, searching again
// from the start after each replacement; true when at least one was made.
// A newText that contains oldText would never let the search end (and an
// empty oldText occurs everywhere): then nothing is changed and the answer
// is false.
bool ReplaceAllOccurrences(const QString& newText, const QString& oldText, QString& text);

// Fills the width bytes of field with zero, then copies the bytes of text,
// at most width of them (no terminating zero when the text fills the field).
void WriteFixedText(std::string_view text, char* field, size_t width);

// Narrow text that comes from outside the program, from a driver's reply
// or a file another system wrote: UTF-8 when the bytes are valid UTF-8,
// else the ANSI code page that such text is documented in. A text in the
// ANSI code page with letters beyond ASCII is practically never valid
// UTF-8, so text of either kind reads as it was written.
QString TextFromNarrow(std::string_view bytes);

// The UTF-8 bytes of text, cut to at most width bytes where a character
// begins, so that a text cut to fit a field never ends in half a character.
std::string Utf8Fitting(const QString& text, size_t width);

// A size in bytes for the user: from 100000 on in thousands with " KB"
// (100000 gives "100 KB"), below in bytes with " B".
QString FormatByteSize(int64_t n);

// The font styles named in a style text: "fsBold", "fsItalic",
// "fsUnderline", "fsStrikeout", each found anywhere in the text, with case.
vcl::TFontStyles FontStylesFromText(const QString& text);

// The text value name of the key baseKey + "\PLUGINS" of the machine hive,
// opened read-only; empty when the key cannot be opened or the value is
// missing or not a text.
std::string ReadPluginValue(const std::string& name, const std::string& baseKey);
