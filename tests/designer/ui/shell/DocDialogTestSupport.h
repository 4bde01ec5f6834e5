// Answers the designer's file dialogs in tests: the framework's file dialog
// and the label-file library's dialogs of the document manager both take
// their answer from one function over the framework's request.
#pragma once

#include "designer/ui/document/lumoDocManager.h"
#include "platform/framework/TDocManager.h"

#include <QString>

#include <algorithm>
#include <string>

namespace designertest {

inline void SetDocFileDialogs(TDocFileDialog dialog)
{
    TDocManager::SetFileDialog(dialog);
    if (!dialog) {
        lumoDocManager::SetLabelDialog(nullptr);
        return;
    }
    lumoDocManager::SetLabelDialog([dialog](FileDialogBlock& block, bool save) {
        auto text = [](const char16_t* s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); };
        TDocFileDialogRequest request;
        request.Save = save;
        request.Filter = text(block.Filter);
        request.FilterIndex = block.FilterIndex;
        request.InitialDir = text(block.InitialFolder);
        request.DefaultExt = text(block.DefaultExtension);
        request.Flags = DWORD(block.Flags);
        request.Path = text(block.FileName);
        if (!dialog(request) || request.Path.empty())
            return int(lopen::ErrorCancelled);
        const std::u16string chosen = QString::fromStdString(request.Path).toStdU16String();
        std::fill(std::begin(block.Result), std::end(block.Result), u'\0');
        std::copy(chosen.begin(), chosen.begin() + std::ptrdiff_t(std::min<size_t>(chosen.size(), 32000)),
                  block.Result);
        block.FilterIndex = request.FilterIndex;
        block.Flags = request.ReadOnly ? (block.Flags | 1) : (block.Flags & ~1);
        return 0;
    });
}

} // namespace designertest
