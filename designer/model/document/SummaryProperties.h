// The summary texts of a label file: title, subject, author, keywords,
// comments and revision number in the summary information property set,
// the category in the document summary set. Other programs show a label's
// title and author from these sets without reading the label.
//
// The settings block moves the texts between the label settings and the
// property sets when it reads or writes a label of a label document with a
// compound file; stock files and text labels have no property sets.
#pragma once

#include <cstddef>
#include <string>

class lumoDocument;
class TLabelSettings;
class TStorage;
struct TPropVariant;

// Reads (write false) or writes the summary texts of the document's label
// through its compound file. False and nothing done without a compound file
// (a new document, a text label).
bool TransferSummaryProperties(lumoDocument* document, bool write);
bool TransferSummaryPropertiesOnStorage(TLabelSettings& settings, TStorage& storage, bool write);

// Reading takes the texts of both summary sets that the storage holds; the
// result is that of the last set read, false when there is neither.
bool ReadSummaryProperties(TLabelSettings& settings, TStorage& storage);
// Writing replaces both sets as a whole by the texts, as wide strings; other
// property sets of the storage stay as they are.
bool WriteSummaryProperties(const TLabelSettings& settings, TStorage& storage);

// Longest text a summary property is read with.
constexpr size_t SummaryTextBufferSize = 261;

// A property value as text, cut to bufferSize - 1 characters; texts that do
// not fit, and values of types without a text form, read "...".
std::u16string PropertyToText(const TPropVariant& value, size_t bufferSize = SummaryTextBufferSize);
