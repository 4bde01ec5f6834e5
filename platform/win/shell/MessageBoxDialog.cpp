// The message boxes' dialogs: the platform's windows part shows each box
// that the boxes' router (MessageBox.cpp, without widgets) hands it, over
// the window of its owner, and sounds the warning beep.
#include "platform/win/shell/MessageBox.h"

#include "platform/win/codepage/CodePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <mutex>
#include <optional>

namespace {

std::mutex& ResolverLock()
{
    static std::mutex m;
    return m;
}
TOwnerResolver& Resolver()
{
    static TOwnerResolver resolver;
    return resolver;
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QAbstractButton* AddButton(QMessageBox& box, int answer)
{
    switch (answer) {
    case IDOK:
        return box.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return box.addButton(QMessageBox::Cancel);
    case IDABORT:
        return box.addButton(QMessageBox::Abort);
    case IDRETRY:
        return box.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return box.addButton(QMessageBox::Ignore);
    case IDYES:
        return box.addButton(QMessageBox::Yes);
    case IDNO:
        return box.addButton(QMessageBox::No);
    case IDTRYAGAIN:
        return box.addButton(QObject::tr("&Try Again"), QMessageBox::AcceptRole);
    case IDCONTINUE:
        return box.addButton(QObject::tr("&Continue"), QMessageBox::AcceptRole);
    default:
        return box.addButton(QMessageBox::Ok);
    }
}

int ShowDialog(const TMessageBoxRecord& r)
{
    TOwnerResolver resolver;
    {
        std::lock_guard<std::mutex> g(ResolverLock());
        resolver = Resolver();
    }
    QWidget* parent = (resolver && r.owner) ? resolver(r.owner) : nullptr;
    // A box without an owner of its own opens over the program's active
    // window, as a dialog does.
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(IconOf(r.type), WideToQString(r.caption), WideToQString(r.text), QMessageBox::NoButton,
                    parent);
    std::vector<int> answers = MessageBoxButtons(r.type);
    std::vector<QAbstractButton*> buttons;
    for (size_t i = 0; i < answers.size(); ++i) {
        QAbstractButton* button = AddButton(box, answers[i]);
        // A caller's own caption replaces the standard one.
        if (i < r.captions.size() && !r.captions[i].empty())
            button->setText(WideToQString(r.captions[i]));
        buttons.push_back(button);
    }
    int def = MessageBoxDefaultAnswer(r.type);
    QAbstractButton* escape = nullptr;
    for (size_t i = 0; i < answers.size(); ++i) {
        if (answers[i] == def)
            if (auto* pb = qobject_cast<QPushButton*>(buttons[i]))
                box.setDefaultButton(pb);
        if (answers[i] == IDCANCEL)
            escape = buttons[i];
    }
    // Escape closes a box only when it has Cancel, or OK as its one button.
    if (!escape && answers.size() == 1 && answers[0] == IDOK)
        escape = buttons[0];
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked)
            return answers[i];
    return def;
}

// The dialog for a box: shown when dialogs can be shown, or when asked for
// whatever the Qt platform as long as the call comes from the user-interface
// thread; nothing otherwise.
std::optional<int> ShowBox(const TMessageBoxRecord& r, bool always)
{
    if (always) {
        auto* app = QCoreApplication::instance();
        if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread())
            return std::nullopt;
    } else if (!CanShowDialogs()) {
        return std::nullopt;
    }
    return ShowDialog(r);
}

void Beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

// Wherever this part is linked the dialogs take their place in the router
// when the program starts; the applications also install them by name
// (InstallMessageBoxDialogs), which links them into every program that shows
// windows.
const bool DialogsInstalled = (InstallMessageBoxDialogs(), true);

} // namespace

bool CanShowDialogs()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void InstallMessageBoxDialogs()
{
    SetMessageBoxDisplay(&ShowBox);
    SetMessageBeeper(&Beep);
}

void SetMessageBoxOwnerResolver(TOwnerResolver resolver)
{
    std::lock_guard<std::mutex> g(ResolverLock());
    Resolver() = std::move(resolver);
}
