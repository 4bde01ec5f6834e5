#pragma once
// Small helpers shared by the main form's sources (TfrmMain*.cpp).

#include "LSuite/Common/MultLang.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QString>

#include <string>

namespace frm_main {

// The text as the plug-ins take it.
inline std::u16string Wide(const QString& text)
{
    return text.toStdU16String();
}

// The error message box, its text translated.
inline void Error(const QString& text)
{
    GlobalTranslatedMessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

// The wait cursor until the end of the scope, also on errors.
struct THourGlass {
    THourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourGlass() { QApplication::restoreOverrideCursor(); }
};

} // namespace frm_main
