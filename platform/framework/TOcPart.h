// Embedded objects of a container document, as the framework's OLE
// container support keeps them. No program here can serve an embedded
// object: a part keeps what the container needs of it and never changes its
// data. It has its name (the name of its storage in the document's compound
// file, and the key a label object finds it by), its place and size in
// tenths of a millimetre, its selection state, and the picture its server
// stored for it (its presentation: a Windows metafile, an enhanced metafile
// or a DIB), which is what it draws. The part's storage stays in the
// document's compound file untouched, so a save writes it back byte for
// byte.
//
// The presentation is read from the part storage's standard presentation
// streams ("\002OlePres000" to "\002OlePres999", the first with a picture
// of a kind drawn here): a clipboard format (marker 0xFFFFFFFF or
// 0xFFFFFFFE and a standard format number; a format given by name is not
// drawn), a target device (its size, 4 for none, then the rest of it), the
// aspect, index, advise flags and a reserved word, the picture's width and
// height in hundredths of a millimetre, the byte count and the picture.
#pragma once

#include "platform/win/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TStorage;

// A part's stored picture.
struct TOcPresentation {
    // Clipboard formats drawn here.
    static constexpr uint32_t Metafile = 3;     // CF_METAFILEPICT: Windows metafile bits
    static constexpr uint32_t Dib = 8;          // CF_DIB: packed DIB
    static constexpr uint32_t EnhMetafile = 14; // CF_ENHMETAFILE: enhanced metafile bits

    uint32_t Format = 0;
    uint32_t Aspect = 0;
    // Size in hundredths of a millimetre.
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Data;

    // Reads one presentation stream; nothing (with the reason in *error)
    // when the stream is damaged, holds no picture, or one of another kind.
    // Every count is checked against the bytes there.
    static std::optional<TOcPresentation> Parse(const std::vector<uint8_t>& stream, std::string* error);
    // The stream's bytes of this presentation (no target device).
    std::vector<uint8_t> Bytes() const;
};

class TOcPart {
public:
    explicit TOcPart(std::string name) : Name(std::move(name)) {}

    const std::string& GetName() const { return Name; }
    // Place and size in tenths of a millimetre.
    POINT GetPos() const { return Pos; }
    SIZE GetSize() const { return Size; }
    void SetPos(POINT pos) { Pos = pos; }
    void SetSize(SIZE size) { Size = size; }

    void Select(bool on) { Selected = on; }
    bool IsSelected() const { return Selected; }
    // No server runs here: a part is never active in place nor open in a
    // window of its own, and activating it changes nothing.
    bool IsActive() const { return false; }
    bool IsOpenInServer() const { return false; }
    void Activate(bool) {}
    // Whether a program can edit the part here (never).
    bool CanEdit() const { return false; }

    // Takes the picture of the part storage's presentation streams and its
    // size; false (no picture, size 0) when none can be drawn.
    bool ReadPresentation(const TStorage& storage);
    void SetPresentation(TOcPresentation presentation);
    const std::optional<TOcPresentation>& GetPresentation() const { return Presentation; }

    // Draws the part's picture stretched into rect of dc; nothing without a
    // picture.
    void Draw(HDC dc, const RECT& rect) const;

    // Ends the part's server (none runs here).
    void Close() { Closed = true; }
    bool IsClosed() const { return Closed; }

private:
    std::string Name;
    POINT Pos{};
    SIZE Size{};
    bool Selected = false;
    bool Closed = false;
    std::optional<TOcPresentation> Presentation;
};

// The embedded parts of one document, owned by it.
class TOcPartCollection {
public:
    TOcPart* Add(std::string name);
    // Takes a part out of the collection; the caller owns it then.
    std::unique_ptr<TOcPart> Detach(TOcPart* part);
    const std::vector<std::unique_ptr<TOcPart>>& GetParts() const { return parts_; }
    size_t Count() const { return parts_.size(); }
    TOcPart* Find(const std::string& name) const;

    // Whether a storage of a compound file is an embedded object's: it holds
    // the object's "\001Ole" or "\001CompObj" stream or a presentation.
    static bool IsPartStorage(const TStorage& storage);
    // Adds a part for every part storage directly under root that the
    // collection does not hold yet (by name), with its presentation; the
    // number of parts added.
    int ReadParts(TStorage& root);

private:
    std::vector<std::unique_ptr<TOcPart>> parts_;
};
