// A label that opens an address when clicked: web (http://), mail
// (mailto:), FTP (ftp://) or custom (the click handler does everything).
// Idle and pressed colours, an optional "98" hover effect and an optional
// 1-pixel press movement.
#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

class TURLLabelEx : public QLabel {
public:
    enum TLabelType { hmHTTP, hmMAIL, hmFTP, hmCUSTOM };

    explicit TURLLabelEx(QWidget* parent = nullptr);

    TLabelType LabelType() const { return labelType_; }
    void SetLabelType(TLabelType type);
    QColor URLColStd() const { return colStd_; }
    void SetURLColStd(const QColor& colour);
    QColor URLColPre() const { return colPre_; }
    void SetURLColPre(const QColor& colour) { colPre_ = colour; }
    bool AllowDown = false;
    bool Effect98() const { return effect98_; }
    void SetEffect98(bool on);
    QString URL;
    // Takes the font's colour as the idle colour.
    void SetLabelFont(const QFont& font, const QColor& colour);

    std::function<void()> OnClick;

    // The address a click opens (prefix and URL, at most 255 characters);
    // empty for the custom type.
    QString Address() const;

    // Opens an address through the shell (tests record it here).
    using TOpener = std::function<void(const QString&)>;
    static void SetOpener(TOpener opener);
    static void Open(const QString& address);

    void Click();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetColour(const QColor& colour);
    void SetUnderline(bool on);
    TLabelType labelType_ = hmHTTP;
    QColor colStd_ = Qt::blue;
    QColor colPre_ = Qt::red;
    bool effect98_ = false;
    bool down_ = false;
};
