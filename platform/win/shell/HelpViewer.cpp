#include "platform/win/shell/HelpViewer.h"

#include "platform/framework/WindowPlace.h"
#include "platform/win/shell/HtmlHelp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The window: a tool bar over a text browser.
class THelpWindow : public QWidget {
public:
    THelpWindow()
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // Closing the help never ends the program.
        setAttribute(Qt::WA_QuitOnClose, false);
        setObjectName(QStringLiteral("KavexHelpWindow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QToolBar(this);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setMovable(false);
        layout->addWidget(bar);
        Browser = new QTextBrowser(this);
        Browser->setOpenLinks(true);
        Browser->setOpenExternalLinks(false);
        Browser->setFrameShape(QFrame::NoFrame);
        layout->addWidget(Browser, 1);

        QStyle* s = style();
        Contents = bar->addAction(s->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("&Contents"));
        Contents->setObjectName(QStringLiteral("contents"));
        Contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
        Back = bar->addAction(s->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"));
        Back->setObjectName(QStringLiteral("back"));
        Back->setShortcut(QKeySequence::Back);
        Forward = bar->addAction(s->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("&Forward"));
        Forward->setObjectName(QStringLiteral("forward"));
        Forward->setShortcut(QKeySequence::Forward);
        auto* close = new QAction(this);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        addAction(close);

        QObject::connect(Contents, &QAction::triggered, this, [this] {
            if (ContentsUrl.isValid())
                Browser->setSource(ContentsUrl);
        });
        QObject::connect(Back, &QAction::triggered, Browser, &QTextBrowser::backward);
        QObject::connect(Forward, &QAction::triggered, Browser, &QTextBrowser::forward);
        QObject::connect(close, &QAction::triggered, this, &QWidget::close);
        QObject::connect(Browser, &QTextBrowser::historyChanged, this, [this] { UpdateButtons(); });
        QObject::connect(Browser, &QTextBrowser::sourceChanged, this, [this] { UpdateTitle(); });
        UpdateButtons();
        resize(Wanted);
    }

    void Show(const QUrl& page, const QUrl& contents)
    {
        ContentsUrl = contents;
        Browser->setSource(page);
        UpdateTitle();
        UpdateButtons();
    }

    void UpdateButtons()
    {
        Back->setEnabled(Browser->isBackwardAvailable());
        Forward->setEnabled(Browser->isForwardAvailable());
        Contents->setEnabled(ContentsUrl.isValid());
    }

    void UpdateTitle()
    {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    }

    // Gives the keyboard back to the window the help was asked from: without
    // a window manager nobody else would.
    void closeEvent(QCloseEvent* e) override
    {
        if (QWidget* back = ReturnTo; back && back != this && back->isVisible())
            back->activateWindow();
        QWidget::closeEvent(e);
    }

    // A size the window did not get from its placing is the user's: the
    // next placing keeps it as far as the screen allows.
    void resizeEvent(QResizeEvent* e) override
    {
        if (isVisible() && e->size() != Placed)
            Wanted = e->size();
        QWidget::resizeEvent(e);
    }

    QTextBrowser* Browser = nullptr;
    QPointer<QWidget> ReturnTo;
    // The window it was placed beside.
    QPointer<QWidget> Helped;
    QSize Wanted{760, 600};
    QSize Placed;
    QAction* Contents = nullptr;
    QAction* Back = nullptr;
    QAction* Forward = nullptr;
    QUrl ContentsUrl;
};

QPointer<THelpWindow>& Window()
{
    static QPointer<THelpWindow> window;
    return window;
}

// Gives the help window back to the desktop when the modal dialog it was
// lent to goes away, keeping its place and whether it is shown.
class TModalWatch : public QObject {
public:
    explicit TModalWatch(QWidget* modal) : QObject(modal) {}

    bool eventFilter(QObject* object, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && object == parent())
            Release();
        return false;
    }

    void Release()
    {
        THelpWindow* w = Window();
        if (w && w->parentWidget() == parent()) {
            const QRect place = w->geometry();
            const bool shown = w->isVisible();
            w->setParent(nullptr, Qt::Window);
            w->setGeometry(place);
            if (shown)
                w->show();
        }
        parent()->removeEventFilter(this);
        deleteLater();
    }
};

// The modal dialog that would block the help window, when one is open.
void LendToModalDialog(THelpWindow* w)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == w || w->parentWidget() == modal)
        return;
    const QRect place = w->geometry();
    const bool placed = w->isVisible();
    w->setParent(modal, Qt::Window);
    if (placed)
        w->setGeometry(place);
    auto* watch = new TModalWatch(modal);
    modal->installEventFilter(watch);
}

// The program's window the help is asked from: the active one, else (with
// no window manager to make one active) the largest one shown.
QWidget* AskingWindow(const QWidget* help)
{
    if (QWidget* active = QApplication::activeWindow(); active && active != help)
        return active;
    QWidget* largest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != help && w->isVisible() && w->isWindow() &&
            (!largest || w->width() * w->height() > largest->width() * largest->height()))
            largest = w;
    return largest;
}

// The help's narrowest width when it is narrowed to stand beside a window.
constexpr int NarrowestHelp = 420;

// The row of buttons at the foot of a window (OK, Cancel, Help; Back, Next,
// Finish, Cancel, Help): its push buttons level with the lowest one, on the
// screen. Those of the windows over it do not count.
std::vector<QRect> ButtonRowOf(const QWidget& window)
{
    std::vector<QRect> buttons;
    int lowest = std::numeric_limits<int>::min();
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isVisible() && b->window() == &window) {
            buttons.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
            lowest = std::max(lowest, buttons.back().top());
        }
    std::erase_if(buttons, [lowest](const QRect& r) { return r.bottom() < lowest; });
    return buttons;
}

// Puts the help window beside the window it helps, frame and all on the
// screen, clear of that window's row of buttons; without one, in the middle
// of the screen.
void PlaceHelp(THelpWindow* w, QWidget* helped)
{
    const QPointer<QWidget> target = helped;
    PlaceByFrame(w, [w, target](const QMargins& margins) {
        const QRect area = AvailableAreaOf(target ? target.data() : w);
        const QSize wanted = w->Wanted.grownBy(margins);
        QRect frame;
        if (target && target->isVisible()) {
            frame = PlaceBeside(wanted, NarrowestHelp + margins.left() + margins.right(), WindowFrame(*target),
                                ButtonRowOf(*target), area);
        } else {
            frame = QRect(QPoint(), wanted.boundedTo(area.size()));
            frame.moveCenter(area.center());
        }
        w->Placed = frame.marginsRemoved(margins).size();
        return frame;
    });
}

// The file a URL names, without its fragment.
QString LocalFile(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Wherever this part is linked the help window takes its place under the
// help engines when the program starts; the applications also install it by
// name (InstallHelpWindow), which links it into every program that shows
// windows.
const bool Installed = (InstallHelpWindow(), true);

} // namespace

void InstallHelpWindow()
{
    SetHelpWindow({[](const std::string& url) { return CanShowDialogs() && ShowHelpPage(url); },
                   [] { CloseHelpViewer(); }});
}

bool ShowHelpPage(const std::string& url)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QUrl page(QString::fromStdString(url), QUrl::StrictMode);
    const QString file = LocalFile(page);
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    // The contents page: index.html beside the page, else the page itself.
    const QFileInfo index(info.dir().filePath(QStringLiteral("index.html")));
    const QUrl contents = index.isFile() ? QUrl::fromLocalFile(index.absoluteFilePath())
                                         : page.adjusted(QUrl::RemoveFragment);

    THelpWindow* w = Window();
    const bool fresh = !w;
    if (fresh) {
        w = new THelpWindow;
        Window() = w;
    }
    QWidget* asking = AskingWindow(w);
    if (asking)
        w->ReturnTo = asking;
    LendToModalDialog(w);
    w->Show(page, contents);
    // A new window, and one that now helps another window, stands beside
    // the window it helps; one left beside the same window stays where the
    // user put it.
    if (fresh || !w->isVisible() || w->Helped != asking) {
        w->Helped = asking;
        PlaceHelp(w, asking);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

void CloseHelpViewer()
{
    if (THelpWindow* w = Window()) {
        Window() = nullptr;
        w->hide();
        w->deleteLater();
    }
}

THelpViewerState HelpViewerState()
{
    THelpViewerState state;
    THelpWindow* w = Window();
    if (!w)
        return state;
    state.open = w->isVisible();
    state.url = w->Browser->source().toString(QUrl::FullyEncoded).toStdString();
    state.title = w->windowTitle().toStdString();
    state.text = w->Browser->toPlainText().toStdString();
    state.canGoBack = w->Browser->isBackwardAvailable();
    state.canGoForward = w->Browser->isForwardAvailable();
    return state;
}

QWidget* HelpViewerWidget()
{
    return Window();
}
