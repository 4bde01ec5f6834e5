/*
 * Builds and lays out one window that serves as splash or About box. The constructor creates the
 * labels, the translator and the settings object but places nothing; UpdateControls loads the
 * settings at each show and on F5, fills the labels through PlaceText and then fits the window
 * around them. Texts from the settings are shown as they stand, while the default title "About" is
 * translated. A mouse press on the window, a mouse release on the picture or a text label, and a
 * few keys close it, whereas the web link keeps its own click.
 */
#include "downloader/TCustomizableAboutBox.h"

#include "downloader/TURLLabelEx.h"
#include "platform/vcl/Multilizer.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

namespace {

// The space kept right of and below a text that lies beyond the picture.
constexpr int TextMargin = 10;

QColor AboutColour(const QString& text)
{
    // A COLORREF holds red in the low byte and blue in the third, so 0x0000FF becomes QColor(255,
    // 0, 0), and 0xFF0000 becomes blue.
    const COLORREF c = ParseAboutColor(text);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Styles are added to the label's font, never removed.
void PlaceText(QLabel* label, const QString& content, int top, int left, bool bold, bool italic, bool underline,
               int size, const QString& colour, const QString& fontName, int width)
{
    // Empty content hides the label, and UpdateControls relies on that when it measures the
    // window.
    label->setVisible(!content.isEmpty());
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setText(content);
    QFont font = label->font();
    if (bold)
        font.setBold(true);
    if (italic)
        font.setItalic(true);
    if (underline)
        font.setUnderline(true);
    // QFont does not accept a point size of 0 or less, so such a setting becomes 1.
    font.setPointSize(std::max(1, size));
    font.setFamily(fontName);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, AboutColour(colour));
    label->setPalette(p);
    label->move(left, top);
    // A width of 0 or more is kept and the height follows from the wrapped text. heightForWidth
    // gives no positive value for a label that does not wrap, and then the size hint's height is
    // used. A negative width lets the label take its natural size.
    if (width >= 0)
        label->resize(width, label->heightForWidth(width) > 0 ? label->heightForWidth(width) : label->sizeHint().height());
    else
        label->adjustSize();
}

} // namespace

TCustomizableAboutBox::TCustomizableAboutBox(QWidget* owner, bool splash, const QString& folderPath,
                                             vcl::TIvBinaryDictionary* dictionary)
    : vcl::TForm(owner), SplashMode(splash), FolderPath(folderPath)
{
    Data = std::make_unique<TCustomizableAboutData>(folderPath);
    // The splash has no border.
    setWindowFlags(splash ? Qt::SplashScreen | Qt::FramelessWindowHint : Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    imgAbout = new QLabel(this);
    lblName = new QLabel(this);
    lblVersion = new QLabel(this);
    lblText = new QLabel(this);
    // Wrapping has to be on for these labels, as PlaceText derives their height from a fixed
    // width.
    for (QLabel* label : {lblName, lblVersion, lblText})
        label->setWordWrap(true);
    lblWebLink = new TURLLabelEx(this);
    lblWebLink->SetLabelType(TURLLabelEx::hmCUSTOM);
    // The link opens its address as it stands, with the shell verb "open".
    lblWebLink->OnClick = [this] { TURLLabelEx::Open(lblWebLink->URL); };
    // The web link is left out on purpose: a filter on it would close the window instead of
    // letting the click open the address.
    for (QWidget* w : {static_cast<QWidget*>(imgAbout), static_cast<QWidget*>(lblName),
                       static_cast<QWidget*>(lblVersion), static_cast<QWidget*>(lblText)})
        w->installEventFilter(this);
    setWindowTitle(QStringLiteral("About"));
    // Created even when dictionary is null, because Translate uses the pointer without a check.
    Translator = std::make_unique<vcl::TIvTranslator>(this);
    Translator->Properties = QStringList{QStringLiteral("Caption"), QStringLiteral("Hint")};
    Translator->SetDictionary(dictionary);
    if (dictionary)
        Translator->Translate();
}

// Defined here, where the translator's full type is included; the header only declares it, and
// unique_ptr needs the full type to delete it.
TCustomizableAboutBox::~TCustomizableAboutBox() = default;

QString TCustomizableAboutBox::Translate(const QString& text) const
{
    return Translator->TranslateText(text);
}

void TCustomizableAboutBox::UpdateControls()
{
    TCustomizableAboutData& d = *Data;
    if (SplashMode) {
        d.LoadSplash();
    } else {
        d.LoadAbout();
        setWindowTitle(Translate(QStringLiteral("About")));
    }
    // A separator is added when there is none, and backslashes are then turned round: folder
    // "C:\App" with picture "img\a.png" gives "C:/App/img/a.png".
    QString folder = FolderPath;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    const QString picture = QString(folder + d.BitmapFileName).replace(u'\\', u'/');
    // Stays 0 by 0 when the picture is missing or cannot be loaded; the window's size then comes
    // from the margins and the texts.
    QSize size(0, 0);
    QPixmap pixmap;
    if (QFileInfo::exists(picture) && pixmap.load(picture)) {
        imgAbout->setPixmap(pixmap);
        imgAbout->resize(pixmap.size());
        imgAbout->move(d.AdditionalSpaceLeft, d.AdditionalSpaceTop);
        imgAbout->show();
        size = pixmap.size();
    } else {
        imgAbout->hide();
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, AboutColour(d.AdditionalSpaceColor));
    setPalette(p);
    // Comes after the default title was set, so a title from the settings replaces the translated
    // "About".
    if (!d.WindowTitle.isEmpty())
        setWindowTitle(d.WindowTitle);
    PlaceText(lblName, d.TextContent, d.TextTop, d.TextLeft, d.TextBold, d.TextItalic, d.TextUnderline, d.TextSize,
              d.TextColor, d.TextFont, d.TextWidth);
    PlaceText(lblText, d.ApplicationNameContent, d.ApplicationNameTop, d.ApplicationNameLeft, d.ApplicationNameBold,
              d.ApplicationNameItalic, d.ApplicationNameUnderline, d.ApplicationNameSize, d.ApplicationNameColor,
              d.ApplicationNameFont, d.ApplicationNameWidth);
    PlaceText(lblVersion, d.VersionContent, d.VersionTop, d.VersionLeft, d.VersionBold, d.VersionItalic,
              d.VersionUnderline, d.VersionSize, d.VersionColor, d.VersionFont, d.VersionWidth);
    lblWebLink->URL = d.WWWLink;
    // The width of -1 makes PlaceText size the link to its text, so its clickable area does not
    // reach past it by a set width.
    PlaceText(lblWebLink, d.WWWLinkContent, d.WWWLinkTop, d.WWWLinkLeft, d.WWWLinkBold, d.WWWLinkItalic,
              d.WWWLinkUnderline, d.WWWLinkSize, d.WWWLinkColor, d.WWWLinkFont, -1);
    lblWebLink->SetURLColStd(AboutColour(d.WWWLinkColor));
    // The picture and its margins give the size; a text placed beyond them
    // (always so without a picture) widens the window to hold it whole.
    QSize client(size.width() + d.AdditionalSpaceLeft + d.AdditionalSpaceRight,
                 size.height() + d.AdditionalSpaceTop + d.AdditionalSpaceBottom);
    // For example, a 400 by 300 picture with margins of 10 gives 420 by 320. A label at left 380
    // and 60 wide has right() 439, so 439 + 1 + 10 widens the window to 450. expandedTo takes the
    // larger value in each direction, so a text never shrinks the window.
    for (QLabel* label : {lblName, lblText, lblVersion, static_cast<QLabel*>(lblWebLink)}) {
        if (label->isHidden())
            continue;
        const QRect r = label->geometry();
        client = client.expandedTo(QSize(r.right() + 1 + TextMargin, r.bottom() + 1 + TextMargin));
    }
    // Fixes the size so the user cannot drag it; a later UpdateControls can still set another.
    setFixedSize(client);
}

void TCustomizableAboutBox::showEvent(QShowEvent* event)
{
    // The layout is done before the base class handles the event, so it already finds the final
    // size.
    UpdateControls();
    vcl::TForm::showEvent(event);
}

void TCustomizableAboutBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        close();
        return;
    case Qt::Key_F5:
        // Reads the settings again while the window is open, so an edited setup.ini can be checked
        // without a restart.
        UpdateControls();
        return;
    default:
        vcl::TForm::keyPressEvent(event);
    }
}

void TCustomizableAboutBox::mousePressEvent(QMouseEvent*)
{
    close();
}

bool TCustomizableAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so the label does not handle a release that has already
    // closed the window. Other events pass on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && watched != lblWebLink) {
        close();
        return true;
    }
    return vcl::TForm::eventFilter(watched, event);
}
