#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/MessageBoxShown.h"

#include "platform/win/codepage/CodePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> g_suppressed{false};

std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}
TMessageBoxHook& Hook()
{
    static TMessageBoxHook hook;
    return hook;
}
TSuppressedMessageBoxSink& Sink()
{
    static TSuppressedMessageBoxSink sink;
    return sink;
}
TOwnerResolver& Resolver()
{
    static TOwnerResolver resolver;
    return resolver;
}

// What a box without a dialog leaves behind: one line on stderr.
void WriteToStderr(const TMessageBoxRecord& r, int answer)
{
    std::string caption = WideToUtf8(r.caption);
    std::string text = WideToUtf8(r.text);
    std::fprintf(stderr, "[message box] %s%s%s (answer %d)\n", caption.c_str(), caption.empty() ? "" : ": ",
                 text.c_str(), answer);
    std::fflush(stderr);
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
        std::lock_guard<std::mutex> g(HookLock());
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

int Show(const TMessageBoxRecord& r)
{
    int def = MessageBoxDefaultAnswer(r.type);
    if (g_suppressed.load()) {
        WriteToStderr(r, def);
        TSuppressedMessageBoxSink sink;
        {
            std::lock_guard<std::mutex> g(HookLock());
            sink = Sink();
        }
        if (sink)
            sink(r, def);
        return def;
    }
    TMessageBoxHook hook;
    {
        std::lock_guard<std::mutex> g(HookLock());
        hook = Hook();
    }
    if (hook) {
        int answer = hook(r);
        if (answer == MessageBoxShown && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            return ShowDialog(r);
        std::vector<int> valid = MessageBoxButtons(r.type);
        for (int a : valid)
            if (a == answer)
                return answer;
        return def;
    }
    if (!CanShowDialogs()) {
        WriteToStderr(r, def);
        return def;
    }
    return ShowDialog(r);
}

} // namespace

std::vector<int> MessageBoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type)
{
    std::vector<int> buttons = MessageBoxButtons(type);
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

void SetMessageBoxesSuppressed(bool suppressed)
{
    g_suppressed.store(suppressed);
}

bool MessageBoxesSuppressed()
{
    return g_suppressed.load();
}

bool CanShowDialogs()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SetMessageBoxOwnerResolver(TOwnerResolver resolver)
{
    std::lock_guard<std::mutex> g(HookLock());
    Resolver() = std::move(resolver);
}

void SetMessageBoxHook(TMessageBoxHook hook)
{
    std::lock_guard<std::mutex> g(HookLock());
    Hook() = std::move(hook);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    TMessageBoxRecord r;
    r.owner = owner;
    r.text = AnsiToWide(text ? text : "");
    // Without a caption Windows titles the box "Error".
    r.caption = caption ? AnsiToWide(caption) : u"Error";
    r.type = type;
    return Show(r);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type)
{
    TMessageBoxRecord r;
    r.owner = owner;
    r.text = text ? text : u"";
    r.caption = caption ? caption : u"Error";
    r.type = type;
    return Show(r);
}

int MessageBoxCaptioned(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                        const std::vector<std::u16string>& captions)
{
    TMessageBoxRecord r;
    r.owner = owner;
    r.text = text ? text : u"";
    r.caption = caption ? caption : u"Error";
    r.type = type;
    r.captions = captions;
    return Show(r);
}

void SetSuppressedMessageBoxSink(TSuppressedMessageBoxSink sink)
{
    std::lock_guard<std::mutex> g(HookLock());
    Sink() = std::move(sink);
}
