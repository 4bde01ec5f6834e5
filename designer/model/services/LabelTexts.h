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
//   never open; in one plain stream (a stock file, the label clipboard
//   block) they stand at its end instead (TRecordTexts).
#pragma once

#include "components/lgood/TIO.h"
#include "components/lgood/TLumoContents.h"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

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

// The binary form only: the whole texts of one record, each in its stored
// form, in sub-stream WholeTextStream; in one plain stream that has record
// texts riding with it, handed to them for the stream's end. The other
// forms hold them in their items already and write nothing here.
void WriteWholeTexts(TIO& io, std::initializer_list<const TLumoContents*> texts);
// Reads them back into texts: from sub-stream WholeTextStream (in one plain
// stream: where the record stands, as a stream written before kept them),
// else from the record texts found at the stream's end; false (texts left
// as they are) when the file has none (a file written before they were
// kept) or the stream is not the binary form.
bool ReadWholeTexts(TIO& io, std::initializer_list<TLumoContents*> texts);
// As those, with further texts after them that a record holds only where
// it has them (not empty): in sub-stream WholeTextStream their number (u32)
// and the texts, in the record texts at the stream's end the same record
// with the further texts at its end. A file without them (written before)
// reads texts alone and leaves further as they are.
void WriteWholeTexts(TIO& io, std::initializer_list<const TLumoContents*> texts,
                     std::initializer_list<const TLumoContents*> further);
bool ReadWholeTexts(TIO& io, std::initializer_list<TLumoContents*> texts,
                    std::initializer_list<TLumoContents*> further);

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

// The whole texts of the records of one plain stream (a stock file, the
// label clipboard block), kept at the stream's end, after every item that
// readers knowing no more read: such readers read the stream as one whose
// texts are 8-bit (texts standing in a record would stop them there). It
// rides with one pass over the stream: while writing, each record hands its
// texts over (WriteWholeTexts) and the stream's writer writes them at the
// end (Write); while reading, the stream's reader finds them at the end
// first (Find), and each record takes its own back, in the order written,
// as it is read (ReadWholeTexts), so that a record is whole as soon as it
// has been read.
//
// The block, in sub-stream WholeTextStream: the number of records (i32);
// for each record the number of its texts (i32) and the texts in their
// stored form; then the size in bytes of these items (u32).
class TRecordTexts : public TIOCompanion {
public:
    // Rides with io until it is destroyed.
    explicit TRecordTexts(TIO& io);
    ~TRecordTexts() override;
    TRecordTexts(const TRecordTexts&) = delete;
    TRecordTexts& operator=(const TRecordTexts&) = delete;

    // The record texts of io's pass, if any.
    static TRecordTexts* Of(TIO& io);

    // A record's texts, in their stored form.
    void Hold(std::vector<TLumoContents> texts);
    // Writes the held texts where the stream writer stands.
    void Write();
    // Finds the block at the stream's end, leaving the reader where it
    // stands; false when the stream ends otherwise (written before the
    // block was kept, or damaged), and then no record takes any.
    bool Find();
    // Where the block starts in a stream of size bytes that in reads, or
    // size when the stream does not end with one; in's position is left
    // anywhere.
    static int64_t StartIn(std::istream& in, int64_t size);
    // The next record's texts into texts, when it has count of them; false
    // otherwise, and from then on (the records are out of step) for every
    // record.
    bool Take(size_t count, std::vector<TLumoContents>& texts);
    // The same for a record of count texts or more (further texts that
    // a newer record holds at its end).
    bool TakeAtLeast(size_t count, std::vector<TLumoContents>& texts);

private:
    TIO& io_;
    TIOCompanion* previous_;
    std::vector<std::vector<TLumoContents>> records_;
    size_t next_ = 0;
};
