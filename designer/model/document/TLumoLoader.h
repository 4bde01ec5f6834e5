// The preview loaders of the label open dialogs: what a label file shows of
// itself without being opened as a document. It opens the file read-only,
// reads the head of the main stream (the stream header, the version and the
// three texts at the start of the settings) and the picture of the stream
// "LUMO Preview" (an unsigned long byte count and a packed DIB of that many
// bytes; nothing when the count is 0). The head holds the texts narrow; a
// label file's summary properties and a stock file's end hold them whole,
// in any script, and the loader shows those.
//
// Every count is checked against the bytes of its stream before anything
// is allocated for it: a damaged file shows no picture and no texts, and
// never crashes the dialog.
#pragma once

#include "components/lgood/TLumoContents.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class TIO;

class TLumoLoader {
public:
    // Reads the label file at path. False, with the reason in Error, when
    // the file is not a label file; a missing or damaged preview alone keeps
    // the texts and gives an empty picture (true).
    bool Load(const std::string& path);
    // The head of a main stream's bytes; false when they hold no label.
    bool ReadHead(const std::vector<uint8_t>& mainStream);
    // The picture of a preview stream's bytes; false (and no picture) when
    // the record is empty, damaged, its size and DIB do not match, or the DIB
    // claims a picture wider or higher than 1,024 pixels.
    bool ReadPreview(const std::vector<uint8_t>& previewStream);
    // Forgets what the last load found.
    void Clear();

    int32_t Version = 0;
    TLumoContents Title;
    TLumoContents Comments;
    TLumoContents Author;
    // The packed DIB of the preview (empty when none) and its picture.
    std::vector<uint8_t> PreviewDib;
    QImage Preview;
    std::string Error;

protected:
    // The head from io (available bytes in all): the stream header, the
    // version, for a stock of version 21 or later the preview record, then
    // the three texts.
    bool ReadHeadFrom(TIO& io, size_t available, bool stock);
    // A preview record: the count, then (when it is not 0, or always with
    // alwaysBlock) the block. False when the record cannot be passed over
    // (count and block disagree); a picture that cannot be decoded leaves
    // no picture and true.
    bool ReadPreviewRecord(TIO& io, size_t available, bool alwaysBlock);
};

// The preview loader of stock files: the same head at the start of the
// plain file, the preview record (from version 21) between the version and
// the texts.
class TStockLoader : public TLumoLoader {
public:
    // The most bytes of a stock file that the head can take: the largest
    // preview the loader decodes and three texts.
    static constexpr size_t MaxStockHeadBytes = 8 * 1024 * 1024;

    // Reads the head of the stock file at path; false, with the reason in
    // Error, when the file cannot be read or holds no stock head.
    bool Load(const std::string& path);
    // The head of a stock file's bytes.
    bool ReadStockHead(const std::vector<uint8_t>& file);
    // The whole texts at the end of a stock file, from its last bytes: they
    // replace the head's texts whose narrow forms they are.
    void ReadStockTail(const std::vector<uint8_t>& tail);
};
