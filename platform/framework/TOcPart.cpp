#include "platform/framework/TOcPart.h"

#include <algorithm>

void TOcPart::Draw(HDC dc, const RECT& rect) const
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    MoveToEx(dc, rect.right - 1, rect.top, nullptr);
    LineTo(dc, rect.left, rect.bottom - 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    const int mode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, rect.left + 2, rect.top + 2, Name.c_str(), int(Name.size()));
    SetBkMode(dc, mode);
}

TOcPart* TOcPartCollection::Add(std::string name)
{
    parts_.push_back(std::make_unique<TOcPart>(std::move(name)));
    return parts_.back().get();
}

std::unique_ptr<TOcPart> TOcPartCollection::Detach(TOcPart* part)
{
    const auto it = std::find_if(parts_.begin(), parts_.end(), [&](const auto& p) { return p.get() == part; });
    if (it == parts_.end())
        return nullptr;
    std::unique_ptr<TOcPart> taken = std::move(*it);
    parts_.erase(it);
    return taken;
}
