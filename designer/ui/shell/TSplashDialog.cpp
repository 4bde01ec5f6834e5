// The splash window and its settings.
#include "designer/ui/shell/TSplashDialog.h"

#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/shell/MessageBox.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <filesystem>
#include <vector>

// Holds the defaults of TSplashSettings until ReadSplashSettings runs. A TSplashDialog copies its
// settings when constructed, so later changes here do not reach a dialog that already exists.
TSplashSettings SplashSettings;

namespace {

constexpr const char* SplashSection = "Splash";
constexpr const char* ApplicationTitle = "KavexDesigner";
// The window when there is no picture, and the picture control's place then.
constexpr int NoPictureWidth = 504;
constexpr int NoPictureHeight = 404;
// Size and colours of the built-in picture.
constexpr int BuiltInWidth = 500;
constexpr int BuiltInHeight = 400;
constexpr COLORREF BuiltInTopColour = RGB(0x1F, 0x3A, 0x68);
constexpr COLORREF BuiltInBottomColour = RGB(0x0B, 0x16, 0x2C);

// size counts characters without the terminator, so the buffer is one longer. It starts zeroed and
// therefore reads as an empty string if nothing is written to it.
std::string ProfileText(TLumoProfile& profile, const char* key, const char* def, int size)
{
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    profile.GetString(key, buffer.data(), size + 1, def);
    return std::string(buffer.data());
}

bool Flag(TLumoProfile& profile, const char* key)
{
    return profile.GetInt(key, 0) == 1;
}

// A missing key gives white through the default text, but a key that is present without usable
// digits gives black.
COLORREF Colour(TLumoProfile& profile, const char* key)
{
    return SplashColorFromText(ProfileText(profile, key, "$FFFFFF", 255));
}

// A COLORREF keeps red in the lowest byte and blue in the third, so 0x00683A1F becomes red 0x1F,
// green 0x3A, blue 0x68.
QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QFont MakeFont(const std::string& face, int size, bool bold, bool italic, bool underline, int pixelsPerInch)
{
    QFont font(QString::fromLocal8Bit(face.c_str()));
    // Qt accepts only pixel sizes above zero. The height is 0 when size times resolution stays
    // below 72, for instance size 1 at 60 pixels per inch, and 1 pixel is used then.
    int height = SplashFontHeight(size, pixelsPerInch);
    // A negative height asks for the character height in pixels.
    font.setPixelSize(height < 0 ? -height : (height > 0 ? height : 1));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// The picture used when no picture file is named or found: the designer's
// gradient from a light to a dark blue, drawn into a memory bitmap. Where the
// gradient is unavailable the picture is the dark blue alone.
QImage BuiltInPicture()
{
    // This plain image has two uses: it is the starting content of the bitmap, and it is the
    // result whenever the device context, the bitmap or the conversion back fails.
    QImage plain(BuiltInWidth, BuiltInHeight, QImage::Format_RGB32);
    plain.fill(ToQColor(BuiltInBottomColour));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmapFromQImage(plain, 32);
    if (!dc || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return plain;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, BuiltInWidth, BuiltInHeight};
    FillGradientRect(dc, all, BuiltInTopColour, BuiltInBottomColour);
    // GDI does not allow a bitmap to be deleted while it is selected into a device context, so the
    // old object goes back in before the bitmap is read and deleted.
    SelectObject(dc, old);
    QImage picture = BitmapToQImage(bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture.isNull() ? plain : picture;
}

} // namespace

COLORREF SplashColorFromText(const std::string& text)
{
    COLORREF value = 0;
    // Counting starts at 1 whatever the first character is: "$0080FF" gives 0x000080FF (red 255,
    // green 128, blue 0), while "FFFFFF" without a prefix loses a digit and gives 0x000FFFFF.
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = static_cast<COLORREF>((value << 4) | static_cast<COLORREF>(digit));
    }
    return value;
}

int SplashFontHeight(int size, int pixelsPerInch)
{
    if (size < 1)
        size = 11;
    // The product is formed in 64 bits so that a huge size from the INI file cannot overflow it.
    // At 96 pixels per inch, size 12 gives 1152 / 72 = 16, so -16, and size 0 counts as 11 and
    // gives 1056 / 72 = 14, so -14.
    long long product = static_cast<long long>(size) * pixelsPerInch;
    return static_cast<int>(-(product / 72));
}

TSplashSettings ReadSplashSettingsFrom(const std::string& iniFile)
{
    TSplashSettings s;
    // The defaults passed in the reads below repeat the member initialisers of TSplashSettings, so
    // an empty section gives the same values as a default-constructed object. Change both places
    // together.
    TLumoProfile p(SplashSection, iniFile.c_str());
    s.TextContent = ProfileText(p, "TextContent", "", 260);
    s.TextTop = p.GetInt("TextTop", 0);
    s.TextLeft = p.GetInt("TextLeft", 0);
    s.TextWidth = p.GetInt("TextWidth", 0);
    s.BitmapFileName = ProfileText(p, "BitmapFileName", "oemsplash.bmp", 260);
    s.TextBold = Flag(p, "TextBold");
    s.TextItalic = Flag(p, "TextItalic");
    s.TextUnderline = Flag(p, "TextUderline");
    s.TextSize = p.GetInt("TextSize", 0);
    s.TextColor = Colour(p, "TextColor");
    s.TextFont = ProfileText(p, "TextFont", "Arial", 255);
    s.AdditionalSpaceBottom = p.GetInt("AdditionalSpaceBottom", 0);
    s.AdditionalSpaceLeft = p.GetInt("AdditionalSpaceLeft", 0);
    s.AdditionalSpaceTop = p.GetInt("AdditionalSpaceTop", 0);
    s.AdditionalSpaceRight = p.GetInt("AdditionalSpaceRight", 0);
    s.AdditionalSpaceColor = Colour(p, "AdditionalSpaceColor");
    s.ApplicationNameContent = ProfileText(p, "ApplicationNameContent", "KavexDesigner", 255);
    s.ApplicationNameTop = p.GetInt("ApplicationNameTop", 0);
    s.ApplicationNameLeft = p.GetInt("ApplicationNameLeft", 0);
    s.ApplicationNameBold = Flag(p, "ApplicationNameBold");
    s.ApplicationNameItalic = Flag(p, "ApplicationNameItalic");
    s.ApplicationNameUnderline = Flag(p, "ApplicationNameUnderline");
    s.ApplicationNameSize = p.GetInt("ApplicationNameSize", 0);
    s.ApplicationNameWidth = p.GetInt("ApplicationNameWidth", 0);
    s.ApplicationNameColor = Colour(p, "ApplicationNameColor");
    s.ApplicationNameFont = ProfileText(p, "ApplicationNameFont", "Arial", 255);
    s.VersionContent = ProfileText(p, "VersionContent", "", 255);
    s.VersionFont = ProfileText(p, "VersionFont", "Arial", 255);
    s.VersionColor = Colour(p, "VersionColor");
    s.VersionTop = p.GetInt("VersionTop", 0);
    s.VersionLeft = p.GetInt("VersionLeft", 0);
    s.VersionSize = p.GetInt("VersionSize", 0);
    s.VersionBold = Flag(p, "VersionBold");
    s.VersionItalic = Flag(p, "VersionItalic");
    s.VersionUnderline = Flag(p, "VersionUnderline");
    return s;
}

void ReadSplashSettings()
{
    std::filesystem::path ini = std::filesystem::path(ProgramFolder()) / "setup.ini";
    // The whole structure is replaced, so nothing set in SplashSettings before this call survives
    // it.
    SplashSettings = ReadSplashSettingsFrom(ini.string());
}

TSplashLayout ComputeSplashLayout(const TSplashSettings& s, int pictureWidth, int pictureHeight, int screenWidth,
                                  int screenHeight, int versionWidth, int versionHeight)
{
    TSplashLayout layout;
    // A null QImage measures 0 x 0, so a picture file that failed to load ends up in the plain
    // layout through this test.
    bool picture = pictureWidth > 0 && pictureHeight > 0;
    // Window size: the picture with its margins, or the fixed size without one.
    int width = picture ? pictureWidth + s.AdditionalSpaceLeft + s.AdditionalSpaceRight : NoPictureWidth;
    int height = picture ? pictureHeight + s.AdditionalSpaceTop + s.AdditionalSpaceBottom : NoPictureHeight;
    // A 500 x 400 picture with margins of 10 on each side makes a 520 x 420 window, placed at
    // (700, 330) on a 1920 x 1080 screen. A window larger than the screen gets a negative
    // position, which keeps it centred.
    layout.Window = {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
    if (picture) {
        layout.Picture = {s.AdditionalSpaceLeft, s.AdditionalSpaceTop, pictureWidth, pictureHeight};
        // The free text and the name have no height setting; each reaches from its top to the
        // window's lower edge. With TextTop 300 in a window 420 high the height is 120.
        layout.FreeText = {s.TextLeft, s.TextTop, s.TextWidth, height - s.TextTop};
        layout.NameText = {s.ApplicationNameLeft, s.ApplicationNameTop, s.ApplicationNameWidth,
                           height - s.ApplicationNameTop};
        // The version has no width setting, so its measured width is used. It is drawn with word
        // wrap, and the 10 extra pixels keep a text that just fits from breaking onto a second
        // line.
        layout.VersionText = {s.VersionLeft, s.VersionTop, versionWidth + 10, versionHeight};
        layout.TextsVisible = true;
        layout.ButtonVisible = false;
    } else {
        // The picture's place has a border of 2 pixels: 2 + 500 + 2 = 504 and 2 + 400 + 2 = 404,
        // the fixed window size. The three text rectangles stay zero, and PaintSplash stops at
        // TextsVisible before reading them.
        layout.Picture = {2, 2, 500, 400};
        layout.Button = {0, 0, 504, 424};
        layout.TextsVisible = false;
        layout.ButtonVisible = true;
    }
    return layout;
}

std::string SplashVersionText(const TSplashSettings& settings)
{
    if (!settings.VersionContent.empty())
        return settings.VersionContent;
    const char* version = nullptr;
    ProjectRCVersion rc;
    // The returned string copies the characters before rc is destroyed, so version may point into
    // rc. If no version can be read the text is empty and PaintSplash leaves it out.
    if (rc.GetProductVersion(&version) && version)
        return version;
    return {};
}

namespace {

// One text of the splash window.
struct TSplashText {
    QString Text;
    QColor Colour;
    QFont Font;
    TSplashRect Place;
};

// Paints the window's content: the background colour, the picture, and the
// three texts drawn transparently in their own colours straight onto the
// picture.
void PaintSplash(QPainter& painter, int width, int height, const QColor& background, const QImage& picture,
                 const TSplashLayout& layout, const TSplashText (&texts)[3])
{
    // The background has to come first: it stays visible in the margins around the picture and is
    // all that is painted when there is no picture.
    painter.fillRect(QRect(0, 0, width, height), background);
    const TSplashRect& p = layout.Picture;
    if (!picture.isNull())
        painter.drawImage(QRect(p.Left, p.Top, p.Width, p.Height), picture);
    if (!layout.TextsVisible)
        return;
    for (const TSplashText& text : texts) {
        if (text.Text.isEmpty())
            continue;
        painter.setPen(text.Colour);
        painter.setFont(text.Font);
        const TSplashRect& r = text.Place;
        // The free text and the name have width 0 unless the settings give one, and then take the
        // single-line branch. A text placed below the window has a negative height, for instance
        // 420 - 500 = -80, and the window's height replaces it there. The version's width includes
        // the 10 extra pixels, so it is wrapped.
        if (r.Width > 0)
            painter.drawText(QRect(r.Left, r.Top, r.Width, r.Height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             text.Text);
        else
            // A text without a width of its own runs on one line to the window's edge.
            painter.drawText(QRect(r.Left, r.Top, width - r.Left, r.Height > 0 ? r.Height : height),
                             Qt::AlignLeft | Qt::AlignTop, text.Text);
    }
}

} // namespace

// Keeps the Qt members out of the header, which only declares this type. Window stands last so
// that it is destroyed first, while the picture and texts its painter reads still exist.
struct TSplashDialog::TImpl {
    QImage Picture;
    QColor Background;
    // Free text, application name and version, in painting order; where they overlap, the later
    // one lies on top.
    TSplashText Texts[3];
    bool Prepared = false;
    std::unique_ptr<QWidget> Window;
};

namespace {

// The popup window without caption bar.
class TSplashWidget : public QWidget {
public:
    // Both arguments are kept as references, not copied, so the dialog has to outlive this widget.
    // A new Prepare therefore also changes what an open window shows at its next paint, though not
    // its size.
    explicit TSplashWidget(const TSplashDialog::TImpl& impl, const TSplashLayout& layout)
        : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
        , impl_(impl)
        , layout_(layout)
    {
        setWindowTitle(QString::fromLatin1(ApplicationTitle));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Render calls the same painting function, so its image and the window's content follow
        // the same rules.
        QPainter painter(this);
        PaintSplash(painter, width(), height(), impl_.Background, impl_.Picture, layout_, impl_.Texts);
    }

private:
    const TSplashDialog::TImpl& impl_;
    const TSplashLayout& layout_;
};

} // namespace

TSplashDialog::TSplashDialog(const TSplashSettings& settings)
    : settings_(settings)
    , impl_(std::make_unique<TImpl>())
{
    // The picture file lies in the shared system folder of the installation.
    std::string systemFolder;
    // An exception from the profile leaves the folder empty, and the file test below then settles
    // which picture is used.
    try {
        TRegProfile desktop(SectionDesktop, true, true);
        systemFolder = desktop.GetStringValue("System directory", "");
    } catch (...) {
        systemFolder.clear();
    }
    if (!settings_.BitmapFileName.empty())
        picturePath_ = systemFolder + "\\" + settings_.BitmapFileName;
    // With an error code the file test reports a failure as "not a file" instead of throwing out
    // of the constructor.
    std::error_code ec;
    if (picturePath_.empty() || !std::filesystem::is_regular_file(ToNativePath(picturePath_), ec)) {
        // Clearing the path is what tells callers of PicturePath that the built-in picture is in
        // use. A file that exists but cannot be loaded keeps its path, although no picture is
        // shown.
        picturePath_.clear();
        impl_->Picture = BuiltInPicture();
    } else {
        // A file that cannot be read as a picture leaves none (the plain layout).
        impl_->Picture.load(QString::fromLocal8Bit(ToNativePath(picturePath_).c_str()));
    }
    impl_->Background = ToQColor(settings_.AdditionalSpaceColor);
    versionText_ = SplashVersionText(settings_);
}

TSplashDialog::~TSplashDialog()
{
    // The window refers to layout_ and the drawing state, so it is destroyed before either of them
    // goes.
    Destroy();
}

QWidget* TSplashDialog::Widget() const
{
    // Null before Create and after Destroy. The dialog keeps ownership, so callers must not delete
    // the widget.
    return impl_->Window.get();
}

void TSplashDialog::Prepare(int screenWidth, int screenHeight, int pixelsPerInch)
{
    const TSplashSettings& s = settings_;
    QFont freeFont = MakeFont(s.TextFont, s.TextSize, s.TextBold, s.TextItalic, s.TextUnderline, pixelsPerInch);
    QFont nameFont = MakeFont(s.ApplicationNameFont, s.ApplicationNameSize, s.ApplicationNameBold,
                              s.ApplicationNameItalic, s.ApplicationNameUnderline, pixelsPerInch);
    QFont versionFont =
        MakeFont(s.VersionFont, s.VersionSize, s.VersionBold, s.VersionItalic, s.VersionUnderline, pixelsPerInch);
    QString version = QString::fromLocal8Bit(versionText_.c_str());
    // The steps depend on each other: the version's font is needed to measure its text, the layout
    // needs that measurement, and the entries in Texts copy their rectangles from the finished
    // layout.
    QFontMetrics metrics(versionFont);

    const QImage& picture = impl_->Picture;
    layout_ = ComputeSplashLayout(s, picture.width(), picture.height(), screenWidth, screenHeight,
                                  metrics.horizontalAdvance(version), metrics.height());
    impl_->Texts[0] = {QString::fromLocal8Bit(s.TextContent.c_str()), ToQColor(s.TextColor), freeFont,
                        layout_.FreeText};
    impl_->Texts[1] = {QString::fromLocal8Bit(s.ApplicationNameContent.c_str()), ToQColor(s.ApplicationNameColor),
                        nameFont, layout_.NameText};
    impl_->Texts[2] = {version, ToQColor(s.VersionColor), versionFont, layout_.VersionText};
    // Set last, so Render gives an image only once the layout and texts are complete.
    impl_->Prepared = true;
}

QImage TSplashDialog::Render() const
{
    if (!impl_->Prepared)
        return QImage();
    // A new QImage has undefined pixels; the background fill in PaintSplash covers them all.
    QImage image(layout_.Window.Width, layout_.Window.Height, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintSplash(painter, image.width(), image.height(), impl_->Background, impl_->Picture, layout_, impl_->Texts);
    return image;
}

bool TSplashDialog::Create()
{
    if (!CanShowDialogs() || QGuiApplication::primaryScreen() == nullptr)
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    // The layout counts from (0, 0), but the primary screen may start elsewhere, so its left and
    // top are added when the window is placed. Prepare has to run before the window is made,
    // because the window takes its size from layout_.
    QRect geometry = screen->geometry();
    Prepare(geometry.width(), geometry.height(), static_cast<int>(screen->logicalDotsPerInchY()));

    auto window = std::make_unique<TSplashWidget>(*impl_, layout_);
    window->setGeometry(geometry.left() + layout_.Window.Left, geometry.top() + layout_.Window.Top,
                        layout_.Window.Width, layout_.Window.Height);
    window->show();
    // Ownership passes only after the window is shown. If Create is called again, the earlier
    // window is destroyed here, once the new one is up.
    impl_->Window = std::move(window);
    return true;
}

void TSplashDialog::Destroy()
{
    // Does nothing when there is no window, so repeated calls are allowed. The picture, texts and
    // layout remain, and Render still works afterwards.
    impl_->Window.reset();
}
