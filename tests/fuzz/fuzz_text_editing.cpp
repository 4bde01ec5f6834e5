// In-place text editing of outside text: a text value from a label file (any
// bytes, narrow in a single- or double-byte code page, or wide; lone CRs and
// LFs, trailing lead bytes) edited by a script of keys, characters and
// clicks at any rotation; and the revision history lines of a label file as
// the properties dialog lists them.
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TText.h"
#include "designer/ui/view/PropertiesDialog.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static TLabel* label = [] {
        auto* l = new TLabel();
        l->SetLabelSize(20000, 10000);
        l->ScreenScale.SetFromResolution(96, 96);
        return l;
    }();
    fuzz::TInput input(data, size);
    const uint8_t setup = input.Byte();
    SetACP((setup & 1) ? 932 : 1252);
    SetKeyboardCodePage((setup & 2) ? 932 : 0);
    TOnScreenEdit::ClearPendingLeadByte();
    const uint8_t rotation = input.Byte();
    const uint8_t valueLength = input.Byte();
    const std::string_view rest = input.Rest();
    const std::string_view valueBytes = rest.substr(0, std::min<size_t>(valueLength * 4u, rest.size()));
    const std::string_view script = rest.substr(valueBytes.size());

    auto* text = new TText(label, label->NextObjectId(), 1000, 1000);
    if (setup & 4) {
        std::u16string wide;
        for (size_t i = 0; i + 1 < valueBytes.size(); i += 2)
            wide.push_back(char16_t(uint8_t(valueBytes[i]) | (uint8_t(valueBytes[i + 1]) << 8)));
        text->SetContents(TLumoContents(wide), -1, -1);
    } else {
        text->SetContents(TLumoContents(std::string(valueBytes)), -1, -1);
    }
    if (rotation & 0x80) {
        text->RotationMode = RotationFree;
        text->Rotation = int(int8_t(rotation << 1)) * 7;
    } else {
        text->RotationMode = RotationQuarterTurns;
        text->Rotation = rotation & 3;
    }
    text->RecalcSize();

    // The edit: keys, characters and clicks; Esc at the end throws the new
    // text away.
    static const UINT keys[] = {VK_TAB, VK_RETURN, VK_HOME, VK_END, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_DELETE, VK_F5};
    auto* editor = new TOnScreenEdit(label, text, true);
    for (size_t i = 0; i + 1 < script.size(); i += 2) {
        const uint8_t op = uint8_t(script[i]), arg = uint8_t(script[i + 1]);
        int state = TOnScreenEdit::Editing;
        switch (op % 4) {
        case 0: state = editor->KeyDown(keys[arg % (sizeof keys / sizeof keys[0])], 1, false); break;
        case 1: state = editor->KeyDown(arg, 1 + (op >> 6), true); break;
        case 2: {
            const RECT r = text->Rect;
            const int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
            state = editor->ClickAt(POINT{r.left + int(arg % 16) * w / 15, r.top + int(op >> 4) * h / 15});
            break;
        }
        default: editor->RebuildLines(); break;
        }
        if (state != TOnScreenEdit::Editing)
            break;
    }
    editor->KeyDown(VK_ESCAPE, 1, false);
    delete editor;
    // A committed new text stays on the label: take it off again, so that
    // every input starts from an empty label (a label growing from input to
    // input makes each new text's naming slower and slower).
    while (!label->GetObjects().empty())
        label->RemoveObject(label->GetObjects().back(), true);

    // The same bytes as revision lines.
    std::vector<std::string> history;
    std::string line;
    for (char c : valueBytes) {
        if (c == '\n') {
            history.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    history.push_back(line);
    PropertiesDialog::RevisionItems(history);
    for (int n = -1; n <= int(history.size()) + 1; ++n)
        PropertiesDialog::RevisionDetails(history, n);
    SetACP(1252);
    SetKeyboardCodePage(0);
    return 0;
}
