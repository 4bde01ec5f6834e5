// The label open and save dialogs of the label-file library. They run the
// framework's file dialogs; in silent runs and where no dialog can be shown
// they show nothing and take the answer already written into the block's
// result (empty: cancelled).
#include "components/lopen/LOpen.h"
#include "components/lopen/LOpenInternal.h"

#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/shell/MessageBox.h"

#include <string>
#include <vector>

namespace lopen {

namespace {

constexpr size_t ResultSize = sizeof(FileDialogBlock::Result) / sizeof(char16_t);

template <size_t N>
bool Ended(const char16_t (&field)[N])
{
    return BoundedLength(field, N) < N;
}

template <size_t N>
std::string Field(const char16_t (&field)[N])
{
    return WideToUtf8(std::u16string_view(field, BoundedLength(field, N)));
}

// Checks the block's size and that every input text ends inside its field.
int CheckBlock(const FileDialogBlock* block)
{
    ClearError();
    if (!block)
        return Fail(ErrorBadBlock, "No dialog block was given.");
    if (block->Size != kFileDialogBlockSize)
        return Fail(ErrorBadBlock, "The dialog block's size is " + std::to_string(block->Size) + ", not " +
                                       std::to_string(kFileDialogBlockSize) + ".");
    const char* unended = !Ended(block->Filter)            ? "filter"
                          : !Ended(block->InitialFolder)    ? "initial folder"
                          : !Ended(block->FileName)         ? "file name"
                          : !Ended(block->DefaultExtension) ? "default extension"
                                                            : nullptr;
    if (unended)
        return Fail(ErrorBadBlock, std::string("The dialog block's ") + unended + " has no closing NUL.");
    return 0;
}

// Checks a result written into the block by someone else: one path, or with
// multi-selection a list of NUL-ended names closed by an empty one, all of
// it inside the result field.
int CheckGivenResult(const FileDialogBlock& block)
{
    const size_t first = BoundedLength(block.Result, ResultSize);
    if (first == ResultSize)
        return Fail(ErrorBadBlock, "The dialog result has no closing NUL.");
    if (first == 0)
        return ErrorCancelled;
    if (block.Flags & DialogMultiSelect) {
        size_t at = first + 1;
        while (true) {
            if (at >= ResultSize)
                return Fail(ErrorBadBlock, "The dialog result " + Field(block.Result) +
                                               " has no closing empty name.");
            const size_t n = BoundedLength(block.Result + at, ResultSize - at);
            if (at + n == ResultSize)
                return Fail(ErrorBadBlock, "A name of the dialog result " + Field(block.Result) +
                                               " has no closing NUL.");
            if (n == 0)
                break;
            at += n + 1;
        }
    }
    return 0;
}

} // namespace

bool WriteDialogResult(FileDialogBlock& block, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return false;
    std::vector<std::u16string> items;
    if (paths.size() == 1) {
        items.push_back(Utf8ToWide(paths[0]));
    } else {
        const std::string& p0 = paths[0];
        const size_t slash = p0.find_last_of('/');
        items.push_back(Utf8ToWide(slash == std::string::npos ? std::string() : p0.substr(0, slash)));
        for (const std::string& p : paths)
            items.push_back(Utf8ToWide(p.substr(p.find_last_of('/') + 1)));
    }
    size_t total = 1;
    for (const std::u16string& item : items)
        total += item.size() + 1;
    if (total > ResultSize)
        return false;
    size_t at = 0;
    for (const std::u16string& item : items) {
        std::copy(item.begin(), item.end(), block.Result + at);
        at += item.size();
        block.Result[at++] = u'\0';
    }
    block.Result[at] = u'\0';
    return true;
}

namespace {

int RunDialog(FileDialogBlock* block, bool save)
{
    if (const int rc = CheckBlock(block))
        return rc;
    // Without a display the answer given in the block stands, unless the
    // common dialogs' hook answers for the user.
    if (GetSilentMode() || (!CanShowDialogs() && !TCommonDialog::HasHook())) {
        const int rc = CheckGivenResult(*block);
        if (rc == 0 && block->FilterIndex < 1)
            block->FilterIndex = 1;
        return rc;
    }

    const bool multi = !save && (block->Flags & DialogMultiSelect);
    TOpenSaveDialog::TData data(DWORD(block->Flags) & ~DWORD(OFN_READONLY), Field(block->Filter).c_str(), nullptr,
                                Field(block->InitialFolder).c_str(), nullptr, int(ResultSize) * 3,
                                block->FilterIndex < 1 ? 1 : block->FilterIndex);
    data.SetDefExt(Field(block->DefaultExtension).c_str());
    if (save)
        data.Flags |= OFN_OVERWRITEPROMPT;
    data.SetFileName(Field(block->FileName));
    TWindow* owner = GetWindowPtr(LongToHwnd(block->Owner));
    if (!owner)
        owner = GetWindowPtr(GetParent());
    TOpenSaveDialog dialog(owner, data, nullptr, save);
    if (dialog.Execute() != IDOK)
        return ErrorCancelled;
    std::vector<std::string> paths = data.GetFileNames();
    if (paths.empty())
        return ErrorCancelled;
    if (!multi)
        paths.resize(1);
    if (!WriteDialogResult(*block, paths))
        return Fail(ErrorNameTooLong, "The files chosen do not fit into the dialog result.");
    block->FilterIndex = data.FilterIndex;
    block->Flags = (block->Flags & ~DialogReadOnlyTicked) | ((data.Flags & OFN_READONLY) ? DialogReadOnlyTicked : 0);
    return 0;
}

} // namespace

int LumoFileOpenDialog(FileDialogBlock* block) { return RunDialog(block, false); }

int LumoFileSaveDialog(FileDialogBlock* block) { return RunDialog(block, true); }

} // namespace lopen
