// The preview loader of the label open dialogs: what a label file shows of
// itself without being opened as a document. It opens the file read-only,
// reads the head of the main stream (the stream header, the version and the
// three texts at the start of the settings) and the picture of the stream
// "LUMO Preview" (an unsigned long byte count and a packed DIB of that many
// bytes; nothing when the count is 0).
//
// Every count is checked against the bytes of its stream before anything
// is allocated for it: a damaged file shows no picture and no texts, and
// never crashes the dialog.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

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
    std::string Title;
    std::string Comments;
    std::string Author;
    // The packed DIB of the preview (empty when none) and its picture.
    std::vector<uint8_t> PreviewDib;
    QImage Preview;
    std::string Error;
};
