// Texts of the label's own that the designer holds narrow (in the ANSI code
// page) where it works on them: variable names, descriptions and prompts, the
// label's legacy title, comments and author. A file may give them in any
// script; their whole text is kept beside the narrow member, and the file
// forms write it back:
// - the text form (.lbt) and the XML form write the whole text in the item
//   itself (narrow when the code page holds every character, L"..."
//   otherwise);
// - the binary form keeps the item narrow (readers that know no more read it
//   as before, with '?' for the characters the code page lacks) and writes
//   the whole texts into sub-stream WholeTextStream, which those readers
//   never open.
#pragma once

#include "components/lgood/TLumoContents.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TIO;

// The sub-stream of the binary form that holds the whole texts.
constexpr int WholeTextStream = 55;

// The text as the file forms keep it: narrow when the code page holds every
// character (as such texts always were written), wide otherwise.
TLumoContents StoredForm(const TLumoContents& text);

// The text as bytes for a reader of 8-bit text (a state file's line, a
// caller of the label handles): in the code page when it holds every
// character (as such texts always were given), in UTF-8 otherwise.
std::string ByteForm(const TLumoContents& text);
// Bytes of that form as text: UTF-8 when they are UTF-8, the code page
// otherwise (bytes of the code page beyond ASCII are seldom UTF-8).
TLumoContents FromByteForm(const std::string& bytes);

// The whole text of a narrow member: the kept text while the member is still
// its narrow form (nothing has changed the member since the file gave it),
// the member otherwise.
TLumoContents WholeText(const std::string& narrow, const TLumoContents& kept);

// Cut to at most limit UTF-16 units (bytes of a narrow text), never between
// the two halves of a character outside the basic plane; a negative limit
// cuts nothing.
TLumoContents CutText(const TLumoContents& text, int limit);

// Whether the stream is the binary form, whose items of narrow texts hold
// 8-bit text only.
bool IsBinaryForm(const TIO& io);

// An item that the binary form keeps narrow: there the narrow form of the
// text, in the other forms the whole text.
void WriteLabelText(TIO& io, const char* name, const TLumoContents& text);
// Reads such an item, at most limit characters (negative: no limit): the
// narrow text of the binary form, the whole text of the text form.
TLumoContents ReadLabelText(TIO& io, int limit);

// The binary form only: the whole texts of one record in sub-stream
// WholeTextStream, each in its stored form. The other forms hold them in
// their items already and write nothing here.
void WriteWholeTexts(TIO& io, std::initializer_list<const TLumoContents*> texts);
// Reads them back into texts; false (texts left as they are) when the file
// has none (a file written before they were kept) or the stream is not the
// binary form.
bool ReadWholeTexts(TIO& io, std::initializer_list<TLumoContents*> texts);

// The single-stream binary form only (a stock file): whole texts at the very
// end of the stream, after every item that readers knowing no more read
// (they stop before them): in sub-stream WholeTextStream each text in its
// stored form, then their size in bytes (u32), so that a reader of the
// file's head finds them from its end.
void WriteTrailingTexts(TIO& io, std::initializer_list<const TLumoContents*> texts);
// Reads them where the stream reader stands; false (texts left as they are)
// when the stream ends before them (a file written before) or they do not
// hold together.
bool ReadTrailingTexts(TIO& io, std::initializer_list<TLumoContents*> texts);
// Finds count such texts at the end of the bytes of a stream's end; false
// (texts left as they are) when the bytes do not end with them.
bool FindTrailingTexts(const std::vector<uint8_t>& tail, size_t count, std::vector<TLumoContents>& texts);
// The most bytes the trailing texts of count texts of at most limit UTF-16
// units take.
size_t TrailingTextsRoom(size_t count, size_t limit);
