// Embedded objects of a container document, as the framework's OLE
// container support keeps them. No program here can serve an embedded
// object, so a part is a placeholder that keeps what the label needs of it:
// its name (the key a label object finds it by), its place and size in
// tenths of a millimetre, its selection and activation states, and a
// drawing of its frame and name.
#pragma once

#include "platform/win/gdi/Gdi.h"

#include <memory>
#include <string>
#include <vector>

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
    // window of its own.
    bool IsActive() const { return false; }
    bool IsOpenInServer() const { return false; }
    void Activate(bool) {}

    // Draws the part into rect of dc: its frame crossed, and its name.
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
};

// The embedded parts of one document, owned by it.
class TOcPartCollection {
public:
    TOcPart* Add(std::string name);
    // Takes a part out of the collection; the caller owns it then.
    std::unique_ptr<TOcPart> Detach(TOcPart* part);
    const std::vector<std::unique_ptr<TOcPart>>& GetParts() const { return parts_; }
    size_t Count() const { return parts_.size(); }

private:
    std::vector<std::unique_ptr<TOcPart>> parts_;
};
