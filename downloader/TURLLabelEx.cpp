/*
 * Shows a label as a link and opens its address on a left click. Mouse events change its colour,
 * underline and position, and a release inside the label leads to Click, which runs the handler
 * and then opens the address built from the type and URL. The underline depends on both the label
 * type and the 98 effect, so the setters of both work it out again.
 */
#include "downloader/TURLLabelEx.h"

#include "platform/win/shell/Process.h"

#include <QMouseEvent>

namespace {

// One opener serves all labels. It is made on first use and starts empty, which sends Open to the
// shell.
TURLLabelEx::TOpener& Opener()
{
    static TURLLabelEx::TOpener opener;
    return opener;
}

} // namespace

TURLLabelEx::TURLLabelEx(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    SetColour(colStd_);
    SetUnderline(true);
}

void TURLLabelEx::SetOpener(TOpener opener)
{
    Opener() = std::move(opener);
}

void TURLLabelEx::Open(const QString& address)
{
    if (Opener()) {
        Opener()(address);
        return;
    }
    // The named array keeps the bytes alive while the shell call reads them.
    const QByteArray bytes = address.toUtf8();
    ShellExecute(nullptr, "open", bytes.constData(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TURLLabelEx::SetColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void TURLLabelEx::SetUnderline(bool on)
{
    QFont f = font();
    if (f.underline() == on)
        return;
    f.setUnderline(on);
    setFont(f);
}

void TURLLabelEx::SetLabelType(TLabelType type)
{
    if (type == labelType_)
        return;
    labelType_ = type;
    // With the 98 effect the line appears only under the pointer, and a custom label gets none.
    SetUnderline(!(type == hmCUSTOM || effect98_));
}

void TURLLabelEx::SetURLColStd(const QColor& colour)
{
    if (colour == colStd_)
        return;
    colStd_ = colour;
    SetColour(colour);
}

void TURLLabelEx::SetEffect98(bool on)
{
    if (on == effect98_)
        return;
    effect98_ = on;
    SetUnderline(!on && labelType_ != hmCUSTOM);
}

void TURLLabelEx::SetLabelFont(const QFont& f, const QColor& colour)
{
    setFont(f);
    colStd_ = colour;
    SetColour(colour);
}

QString TURLLabelEx::Address() const
{
    QString prefix;
    switch (labelType_) {
    case hmHTTP: prefix = QStringLiteral("http://"); break;
    case hmFTP: prefix = QStringLiteral("ftp://"); break;
    case hmMAIL: prefix = QStringLiteral("mailto:"); break;
    case hmCUSTOM: return QString();
    }
    return (prefix + URL).left(255);
}

void TURLLabelEx::Click()
{
    // The handler runs first, so a change it makes to URL or the type already counts for this
    // click. It must not delete the label, whose type is read next.
    if (OnClick)
        OnClick();
    if (labelType_ != hmCUSTOM)
        Open(Address());
}

void TURLLabelEx::enterEvent(QEnterEvent* event)
{
    if (effect98_) {
        SetColour(colPre_);
        if (labelType_ != hmCUSTOM)
            SetUnderline(true);
    }
    QLabel::enterEvent(event);
}

void TURLLabelEx::leaveEvent(QEvent* event)
{
    if (effect98_) {
        SetColour(colStd_);
        if (labelType_ != hmCUSTOM)
            SetUnderline(false);
    }
    QLabel::leaveEvent(event);
}

void TURLLabelEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        down_ = true;
        if (AllowDown)
            move(x(), y() + 1);
    }
    SetColour(colPre_);
    QLabel::mousePressEvent(event);
}

void TURLLabelEx::mouseReleaseEvent(QMouseEvent* event)
{
    // With the 98 effect the pressed colour stays as the hover colour until leaveEvent restores
    // the idle one.
    if (!effect98_)
        SetColour(colStd_);
    const bool wasDown = down_ && event->button() == Qt::LeftButton;
    down_ = false;
    if (AllowDown && wasDown)
        move(x(), y() - 1);
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label cancels the click.
    if (wasDown && rect().contains(event->position().toPoint()))
        Click();
}
