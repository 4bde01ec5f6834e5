/*
 * Runs the open or save dialog on behalf of callers that work in UTF-8. A request is copied into a
 * zeroed block of fixed-size UTF-16 fields, the dialog works on that block, and the choice is read
 * back out of it. A function installed through SetLabelDialog takes the place of both library
 * dialogs.
 */
#include "designer/ui/document/LabelFileDialogs.h"

#include "designer/model/services/Messages.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

TLabelDialog& LabelDialog()
{
    static TLabelDialog dialog;
    return dialog;
}

void CopyText(char16_t* out, size_t capacity, const std::string& text)
{
    // Text that does not fit is cut to capacity - 1 units so the NUL always has room; capacity
    // must be at least 1, or the subtraction wraps.
    const std::u16string wide = Utf8ToWide(text);
    const size_t n = std::min(wide.size(), capacity - 1);
    std::copy(wide.begin(), wide.begin() + std::ptrdiff_t(n), out);
    out[n] = 0;
}

// The NUL-ended strings of a list, up to the first empty one.
std::vector<std::string> SplitList(const char16_t* list, size_t size)
{
    std::vector<std::string> strings;
    size_t pos = 0;
    // For "ab", NUL, "c", NUL, NUL the starts are 0 and 3, and the empty string at 5 ends the
    // loop.
    while (pos < size && list[pos] != 0) {
        size_t end = pos;
        while (end < size && list[end] != 0)
            ++end;
        strings.push_back(WideToUtf8(std::u16string(list + pos, end - pos)));
        pos = end + 1;
    }
    return strings;
}

} // namespace

void SetLabelDialog(TLabelDialog dialog)
{
    LabelDialog() = std::move(dialog);
}

int ShowLabelOpenDialog(FileDialogBlock& block)
{
    return lopen::LumoFileOpenDialog(&block);
}

int ShowLabelSaveDialog(FileDialogBlock& block)
{
    return lopen::LumoFileSaveDialog(&block);
}

bool ChooseLabelFiles(const TLabelDialogRequest& request, TLabelDialogChoice& choice)
{
    auto block = std::make_unique<FileDialogBlock>();
    std::memset(block.get(), 0, sizeof *block);
    block->Size = lopen::kFileDialogBlockSize;
    block->Owner = HandleToLong(MainWindowHandle());
    CopyText(block->Filter, std::size(block->Filter), request.Filter);
    CopyText(block->InitialFolder, std::size(block->InitialFolder), request.InitialFolder);
    CopyText(block->DefaultExtension, std::size(block->DefaultExtension), request.DefaultExtension);
    CopyText(block->FileName, std::size(block->FileName), request.FileName);
    if (!request.Chosen.empty())
        CopyText(block->Result, std::size(block->Result), request.Chosen);
    // Only the low 24 bits reach the block: 0x01000004 would arrive as 0x00000004.
    block->Flags = int32_t(request.Flags & 0x00FFFFFF);
    block->FilterIndex = request.FilterIndex;
    const int rc = LabelDialog() ? LabelDialog()(*block, request.Save)
                                 : (request.Save ? ShowLabelSaveDialog(*block) : ShowLabelOpenDialog(*block));
    // Cleared before the result is tested, so a cancelled dialog leaves no earlier paths behind.
    choice = TLabelDialogChoice{};
    if (rc != 0)
        return false;
    choice.Paths = SplitList(block->Result, std::size(block->Result));
    choice.FilterIndex = block->FilterIndex;
    choice.ReadOnly = (block->Flags & lopen::DialogReadOnlyTicked) != 0;
    return !choice.Paths.empty();
}
