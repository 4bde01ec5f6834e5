// The rich-edit control of the rich-text object and its two searches.
#include "designer/model/objects/TLumoRichEdit.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/metafile/Metafile.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// No search renders more often than this.
constexpr int MaxSearchSteps = 400;
constexpr int32_t LargestPoints = 1638;

TXY PrinterScale(const TRTFText* object)
{
    if (object && object->Label && object->Label->Output().PrinterScale.dotsPerMmX > 0)
        return object->Label->Output().PrinterScale;
    TXY s;
    s.SetFromResolution(203, 203);
    return s;
}

// One control word of an RTF text.
struct TRtfWord {
    size_t Start = std::string::npos; // the backslash
    size_t NameEnd = 0;               // after the letters
    size_t End = 0;                   // after the number (not the delimiter)
    std::string Name;
    std::string Digits;
};

// The next control word from position from; escaped characters and control
// symbols are stepped over.
TRtfWord NextWord(const std::string& text, size_t from)
{
    TRtfWord w;
    size_t i = from;
    while (i < text.size()) {
        if (text[i] != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const char d = text[i + 1];
        if (!std::isalpha(uint8_t(d))) {
            i += d == '\'' ? 4 : 2;
            continue;
        }
        w.Start = i;
        size_t j = i + 1;
        while (j < text.size() && std::isalpha(uint8_t(text[j])))
            ++j;
        w.Name = text.substr(i + 1, j - i - 1);
        w.NameEnd = j;
        size_t k = j;
        if (k < text.size() && text[k] == '-')
            ++k;
        const size_t digitsStart = k;
        while (k < text.size() && std::isdigit(uint8_t(text[k])))
            ++k;
        if (k > digitsStart) {
            w.Digits = text.substr(j, k - j);
            w.End = k;
        } else {
            w.End = j;
        }
        return w;
    }
    return w;
}

// The size of the "\fs" word at position, in points (may hold a half):
// up to nine digits are read.
double SizeAt(const std::string& text, size_t position)
{
    size_t i = position + 3;
    std::string digits;
    while (i < text.size() && digits.size() < 9 && std::isdigit(uint8_t(text[i])))
        digits += text[i++];
    if (digits.empty())
        return 0;
    return std::stol(digits) / 2.0;
}

} // namespace

size_t FindRtfWord(const std::string& text, const char* word, size_t from, bool withNumber)
{
    size_t at = from;
    while (at < text.size()) {
        const TRtfWord w = NextWord(text, at);
        if (w.Start == std::string::npos)
            return std::string::npos;
        if (w.Name == word && (!withNumber || (!w.Digits.empty() && w.Digits[0] != '-')))
            return w.Start;
        at = w.NameEnd;
    }
    return std::string::npos;
}

size_t FindLockStart(const std::string& text, size_t from)
{
    size_t at = from;
    while (at < text.size()) {
        const TRtfWord w = NextWord(text, at);
        if (w.Start == std::string::npos)
            return std::string::npos;
        if (w.Name == "fl" && (w.Digits.empty() || std::stol(w.Digits) != 0))
            return w.Start;
        at = w.NameEnd;
    }
    return std::string::npos;
}

size_t FindLockEnd(const std::string& text, size_t from)
{
    size_t at = from;
    while (at < text.size()) {
        const TRtfWord w = NextWord(text, at);
        if (w.Start == std::string::npos)
            return std::string::npos;
        if (w.Name == "fl" && w.Digits == "0")
            return w.Start;
        at = w.NameEnd;
    }
    return std::string::npos;
}

// ---------------------------------------------------------------- the control

TLumoRichEdit::TLumoRichEdit(TWindow*, const RECT& rect, TRTFText* object, HDC referenceDC)
    : TextObject(object), ReferenceDC(referenceDC)
{
    if (referenceDC) {
        dpiX_ = std::max(1, GetDeviceCaps(referenceDC, LOGPIXELSX));
        dpiY_ = std::max(1, GetDeviceCaps(referenceDC, LOGPIXELSY));
    } else {
        const TXY s = PrinterScale(object);
        dpiX_ = std::max(1, s.dotsPerInchX);
        dpiY_ = std::max(1, s.dotsPerInchY);
    }
    device_ = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    device_->setDotsPerMeterX(int(std::lround(dpiX_ / 0.0254)));
    device_->setDotsPerMeterY(int(std::lround(dpiY_ / 0.0254)));
    document_.documentLayout()->setPaintDevice(device_.get());
    // Nothing is undone here: reading a long text keeps no undo steps.
    document_.setUndoRedoEnabled(false);
    document_.setDocumentMargin(0);
    QTextOption option = document_.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_.setDefaultTextOption(option);
    size_ = SIZE{std::max<LONG>(0, rect.right - rect.left), std::max<LONG>(0, rect.bottom - rect.top)};
}

TLumoRichEdit::~TLumoRichEdit() = default;

void TLumoRichEdit::SetSize(int32_t width, int32_t height)
{
    size_ = SIZE{std::max(0, width), std::max(0, height)};
}

int32_t TLumoRichEdit::TextLength() const
{
    return std::max(0, document_.characterCount() - 1);
}

void TLumoRichEdit::DeferLayout()
{
    // A page without size lays out nothing; Relayout gives it its width.
    document_.setPageSize(QSizeF(0, 0));
    formatsChanged_ = true;
}

void TLumoRichEdit::ApplyToAll(const QTextCharFormat& format)
{
    DeferLayout();
    // Sizes scaled later are given anew.
    if (format.hasProperty(QTextFormat::FontPointSize))
        for (TSizedRun& run : runs_)
            run.current = -1;
    QTextCursor all(&document_);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    // Text typed or read later without a format of its own takes it too.
    QFont base = document_.defaultFont();
    if (format.hasProperty(QTextFormat::FontPointSize))
        base.setPointSizeF(format.fontPointSize());
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty())
            base.setFamily(families.front());
    }
    document_.setDefaultFont(base);
}

std::string TLumoRichEdit::ToRtf() const
{
    return WriteRtf(document_);
}

void TLumoRichEdit::LoadContents(const TLumoContents& text)
{
    Contents = text;
    loaded_ = text.narrow();
    runs_.clear();
    runsTaken_ = false;
    DeferLayout();
    // Text without a size of its own shows in the object's font.
    if (TextObject) {
        QFont base(QString::fromLatin1(TextObject->Font.lfFaceName,
                                       int(strnlen(TextObject->Font.lfFaceName, LF_FACESIZE))));
        const double twips = std::abs(double(TextObject->Font.lfHeight));
        base.setPointSizeF(twips > 0 ? std::clamp(twips / 20.0, 1.0, double(LargestPoints)) : 10.0);
        if (PlainPoints > 0)
            base.setPointSizeF(PlainPoints);
        document_.setDefaultFont(base);
    }
    if (ReadRtf(loaded_, document_)) {
        StreamFormat = 2;
    } else {
        StreamFormat = 1;
        document_.setPlainText(QString::fromStdU16String(text.wide()));
    }
}

void TLumoRichEdit::Relayout()
{
    // The layout follows changes of the text by itself; a new width lays it
    // out anew (lazily: as far as it is read).
    const qreal width = qreal(std::max<LONG>(1, size_.cx));
    if (document_.textWidth() != width)
        document_.setTextWidth(width);
}

void TLumoRichEdit::TakeSizedRuns()
{
    runs_.clear();
    const double fallback = document_.defaultFont().pointSizeF() > 0 ? document_.defaultFont().pointSizeF() : 12.0;
    const auto pointsOf = [&](const QTextCharFormat& f) { return f.fontPointSize() > 0 ? f.fontPointSize() : fallback; };
    // Text: neighbouring fragments of one size are one run, also over the
    // end of a paragraph.
    bool open = false;
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.boolProperty(RtfLockedProperty)) {
                open = false;
                continue;
            }
            const double points = pointsOf(f);
            const int32_t start = fragment.position(), end = start + fragment.length();
            if (open && runs_.back().loaded == points) {
                runs_.back().last = end;
            } else {
                runs_.push_back(TSizedRun{start, end, points, -1, false, open});
                open = true;
            }
        }
    // Paragraphs: their own format sizes their empty lines.
    open = false;
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        const QTextCharFormat f = block.charFormat();
        if (f.boolProperty(RtfLockedProperty)) {
            open = false;
            continue;
        }
        const double points = pointsOf(f);
        if (open && runs_.back().paragraphs && runs_.back().loaded == points) {
            runs_.back().last = block.blockNumber();
        } else {
            runs_.push_back(TSizedRun{block.blockNumber(), block.blockNumber(), points, -1, true, open});
            open = true;
        }
    }
    runsTaken_ = true;
}

void TLumoRichEdit::ScaleSizes(const std::function<int32_t(double)>& size)
{
    if (!runsTaken_)
        TakeSizedRuns();
    DeferLayout();
    QTextCursor cursor(&document_);
    cursor.beginEditBlock();
    // Neighbouring runs that take one size change at once; runs that have
    // their size already are left alone.
    for (size_t i = 0; i < runs_.size();) {
        const int32_t target = size(runs_[i].loaded);
        bool changed = runs_[i].current != target;
        size_t j = i + 1;
        while (j < runs_.size() && runs_[j].paragraphs == runs_[i].paragraphs && runs_[j].joins &&
               size(runs_[j].loaded) == target) {
            changed = changed || runs_[j].current != target;
            ++j;
        }
        if (changed) {
            QTextCharFormat f;
            f.setFontPointSize(target);
            if (runs_[i].paragraphs) {
                cursor.setPosition(document_.findBlockByNumber(runs_[i].first).position());
                cursor.setPosition(document_.findBlockByNumber(runs_[j - 1].last).position(), QTextCursor::KeepAnchor);
                cursor.mergeBlockCharFormat(f);
            } else {
                cursor.setPosition(runs_[i].first);
                cursor.setPosition(runs_[j - 1].last, QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(f);
            }
            for (size_t k = i; k < j; ++k)
                runs_[k].current = target;
        }
        i = j;
    }
    cursor.endEditBlock();
}

void TLumoRichEdit::CountFacesAndSizes()
{
    if (!formatsChanged_)
        return;
    std::set<QString> faces;
    std::set<double> sizes;
    const QFont base = document_.defaultFont();
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            faces.insert(families.isEmpty() ? base.family() : families.front());
            sizes.insert(f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF());
        }
    uniformFace_ = faces.size() <= 1;
    uniformSize_ = sizes.size() <= 1;
    onlySize_ = sizes.size() == 1 ? *sizes.begin() : 0;
    formatsChanged_ = false;
}

int32_t TLumoRichEdit::ComputeFitCount()
{
    Relayout();
    QAbstractTextDocumentLayout* layout = document_.documentLayout();
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (box.top() + line.y() + line.height() > double(size_.cy) + 0.5)
                return block.position() + line.textStart();
        }
    }
    return TextLength();
}

void TLumoRichEdit::DrawFitting(HDC dc, int32_t count)
{
    QAbstractTextDocumentLayout* layout = document_.documentLayout();
    SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const QFont base = document_.defaultFont();
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        const QString text = block.text();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (block.position() + line.textStart() >= count)
                return;
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int baseline = int(std::lround(box.top() + line.y() + line.ascent()));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const int fStart = fragment.position() - block.position();
                const int from = std::max(fStart, lineStart);
                const int to = std::min(fStart + fragment.length(), lineEnd);
                if (from >= to)
                    continue;
                const QTextCharFormat f = fragment.charFormat();
                LOGFONT lf{};
                double points = f.fontPointSize();
                if (points <= 0)
                    points = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
                lf.lfHeight = -LONG(std::lround(points * dpiY_ / 72.0));
                lf.lfWeight = f.fontWeight() >= QFont::Bold ? 700 : 400;
                lf.lfItalic = f.fontItalic() ? 1 : 0;
                lf.lfUnderline = f.fontUnderline() ? 1 : 0;
                const QStringList families = f.fontFamilies().toStringList();
                const QByteArray face = (families.isEmpty() ? base.family() : families.front()).toLatin1();
                SetLogFontFace(&lf, face.constData());
                HFONT font = CreateFontIndirect(&lf);
                HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
                QColor color = MarkedRed ? QColor(255, 0, 0)
                               : f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                                              : QColor(Qt::black);
                SetTextColor(dc, RGB(color.red(), color.green(), color.blue()));
                // Runs between tabs and line breaks, each at its own place.
                int k = from;
                while (k < to) {
                    while (k < to && (text[k] == QLatin1Char('\t') || text[k] == QChar::LineSeparator))
                        ++k;
                    int e = k;
                    while (e < to && text[e] != QLatin1Char('\t') && text[e] != QChar::LineSeparator)
                        ++e;
                    if (e > k) {
                        const int x = int(std::lround(line.cursorToX(k)));
                        const std::u16string run = text.mid(k, e - k).toStdU16String();
                        ExtTextOutW(dc, x, baseline, 0, nullptr, reinterpret_cast<const WCHAR*>(run.data()),
                                    UINT(run.size()), nullptr);
                    }
                    k = e;
                }
                if (old)
                    SelectObject(dc, old);
                if (font)
                    DeleteObject(font);
            }
        }
    }
    SetTextAlign(dc, oldAlign);
}

void TLumoRichEdit::RenderToMetafile(bool transparent)
{
    ++Renderings;
    // Plain text becomes rich text in the object's font: all of it.
    if (StreamFormat == 1) {
        QTextCharFormat f;
        if (TextObject) {
            const LOGFONT& font = TextObject->Font;
            f.setFontFamilies({QString::fromLatin1(font.lfFaceName, int(strnlen(font.lfFaceName, LF_FACESIZE)))});
            f.setFontWeight(font.lfWeight == 700 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(font.lfItalic != 0);
            f.setFontUnderline(font.lfUnderline != 0);
            if (!TextObject->BestFit && PlainPoints <= 0 && font.lfHeight != 0)
                f.setFontPointSize(std::clamp(std::abs(double(font.lfHeight)) / 20.0, 1.0, double(LargestPoints)));
            if (PlainPoints > 0)
                f.setFontPointSize(PlainPoints);
        }
        ApplyToAll(f);
        const std::string rtf = ToRtf();
        Contents = TLumoContents(rtf);
        runs_.clear();
        runsTaken_ = false;
        DeferLayout();
        ReadRtf(rtf, document_);
        StreamFormat = 2;
    }

    // Uniform face and size.
    CountFacesAndSizes();
    if (TextObject) {
        TextObject->UniformFace = uniformFace_;
        TextObject->UniformSize = uniformSize_;
        if (onlySize_ > 0)
            TextObject->FontHeight = int32_t(std::lround(onlySize_ * 10));
        TextObject->NeedsRecalc = 1;
    }

    // A trial of a search only measures: without a band to paint, the
    // object keeps its rendering until the search paints the result.
    if (!PaintBand || MeasureOnly) {
        if (TextLength() > 0)
            FitCount = ComputeFitCount();
        return;
    }

    // The metafile: its frame is the control's size in label units.
    const TXY printer = PrinterScale(TextObject);
    const RECT frame{0, 0, DeviceToLogical(printer, size_.cx, true), DeviceToLogical(printer, size_.cy, false)};
    static const char description[] = "LUMO Label\0RTF Image\0";
    HDC dc = CreateEnhMetaFile(ReferenceDC, nullptr, &frame, description);
    if (TextLength() > 0)
        FitCount = ComputeFitCount();
    if (dc) {
        if (!transparent && PaintBand) {
            HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
            const RECT all{0, 0, size_.cx, size_.cy};
            FillRect(dc, &all, white);
            DeleteObject(white);
        }
        if (PaintBand && TextLength() > 0)
            DrawFitting(dc, FitCount);
        HENHMETAFILE metafile = CloseEnhMetaFile(dc);
        if (TextObject)
            TextObject->SetRendering(metafile);
        else if (metafile)
            DeleteEnhMetaFile(metafile);
    }
}

// ---------------------------------------------------------------- variable height

void RTFVariableHeight::SetText(const std::string& text)
{
    Text = text;
    if (text.empty())
        return;
    int32_t largest = 0, smallest = 0;
    bool any = false;
    for (size_t at = FindRtfWord(text, "fs", 0, true); at != std::string::npos;
         at = FindRtfWord(text, "fs", at + 3, true)) {
        const int32_t points = int32_t(std::min(SizeAt(text, at), double(LargestPoints)));
        largest = any ? std::max(largest, points) : points;
        smallest = any ? std::min(smallest, points) : points;
        any = true;
    }
    if (!any && Control) {
        // Text without sizes shows at the control's default size.
        largest = smallest = int32_t(Control->Document().defaultFont().pointSizeF());
    }
    const TXY printer = PrinterScale(TextObject);
    const auto toDots = [&](double tenths) {
        return LogicalToDevice(printer, DeviceToLogical(TenthsOfPointScale(), int32_t(tenths), false), false);
    };
    HeightFloor = toDots(1.2 * largest * 10);
    LargestSize = toDots(largest * 10.0);
    SmallestSize = toDots(smallest * 10.0);
}

void RTFVariableHeight::Apply(const RECT& rect)
{
    if (!Control || !TextObject)
        return;
    const int32_t len = Control->TextLength();
    Control->RenderToMetafile(false);
    const int32_t width = rect.right - rect.left;
    const int32_t h = Control->GetClientSize().cy;
    if (len == 0)
        return;
    int trials = 0;
    const auto trial = [&](int32_t height) {
        ++trials;
        Control->SetSize(width, height);
        Control->MeasureOnly = true;
        Control->RenderToMetafile(false);
        Control->MeasureOnly = false;
        return Control->FitCount >= len;
    };
    int32_t lower = SmallestSize, c = h, upper = h;
    bool fits = trial(c);
    const int32_t d = std::max(1, h / 2);
    constexpr int32_t MaxHeight = 1000000;
    if (!fits) {
        while (!fits && upper < MaxHeight && trials < MaxSearchSteps) {
            upper += d;
            fits = trial(upper);
        }
    } else {
        while (fits && trials < MaxSearchSteps) {
            lower -= d;
            if (lower < 1) {
                lower = 0;
                break;
            }
            fits = trial(lower);
        }
    }
    fits = trial(upper);
    while (upper - lower > 1 && trials < MaxSearchSteps) {
        if (!fits)
            c += (upper - lower) / 2;
        else
            c -= (upper - lower) / 2;
        c = std::clamp(c, lower, upper);
        fits = trial(c);
        if (!fits)
            lower = c;
        else
            upper = c;
    }
    if (!fits) {
        ++c;
        fits = trial(c);
    }
    if (c < HeightFloor) {
        trial(HeightFloor);
        c = HeightFloor;
    }
    const TXY printer = PrinterScale(TextObject);
    SIZE s;
    // The extent along the lines stays as it is (no round trip through dots).
    if (TextObject->Rotation % 2 != 0)
        s = SIZE{DeviceToLogical(printer, c, true), TextObject->GetHeight()};
    else
        s = SIZE{TextObject->GetWidth(), DeviceToLogical(printer, c, false)};
    TextObject->SetSizeAtRefPoint(s);
}

// ---------------------------------------------------------------- best fit

double RTFBestFit::ParseSize(size_t position) const
{
    return SizeAt(WorkText, position);
}

void RTFBestFit::ShiftText(size_t position, int delta)
{
    if (position > WorkText.size())
        return;
    if (delta > 0)
        WorkText.insert(position, size_t(delta), ' ');
    else if (delta < 0)
        WorkText.erase(position, std::min(WorkText.size() - position, size_t(-delta)));
}

void RTFBestFit::Reload()
{
    Control->LoadContents(TLumoContents(WorkText));
    Control->RenderToMetafile(true);
}

namespace {

// The size and locked-span words of a text ("\fs", "\fl") in order: one
// pass, so that the searches stay linear in the length of the text whatever
// it holds, and no other word is kept.
std::vector<TRtfWord> RtfWords(const std::string& text)
{
    std::vector<TRtfWord> words;
    size_t at = 0;
    while (at < text.size()) {
        TRtfWord w = NextWord(text, at);
        if (w.Start == std::string::npos)
            break;
        at = w.NameEnd;
        if (w.Name == "fs" || w.Name == "fl")
            words.push_back(std::move(w));
    }
    return words;
}

bool IsSizeWord(const TRtfWord& w)
{
    return w.Name == "fs" && !w.Digits.empty() && w.Digits[0] != '-';
}

bool IsLockStart(const TRtfWord& w)
{
    return w.Name == "fl" && (w.Digits.empty() || w.Digits.find_first_not_of("0-") != std::string::npos);
}

bool IsLockEnd(const TRtfWord& w)
{
    return w.Name == "fl" && w.Digits == "0";
}

// Whole points of a size word (at most nine digits are read); sizes above
// the largest a text may have count as the largest.
int32_t PointsOf(const TRtfWord& w)
{
    return std::min(int32_t(std::stol(w.Digits.substr(0, 9)) / 2), LargestPoints);
}

} // namespace

void RTFBestFit::SetText(const std::string& text)
{
    WorkText = text;
    // A control that holds the text already is not given it again.
    if (Control && !Control->Holds(WorkText)) {
        Control->LoadContents(TLumoContents(WorkText));
        Control->RenderToMetafile(true);
    }
    if (WorkText.empty()) {
        Empty = true;
        return;
    }
    // Each marker's size: the first size after it, else the last before it.
    LockedSizes.clear();
    const std::vector<TRtfWord> words = RtfWords(WorkText);
    std::vector<int32_t> nextSize(words.size() + 1, -1);
    for (size_t i = words.size(); i-- > 0;)
        nextSize[i] = IsSizeWord(words[i]) ? PointsOf(words[i]) : nextSize[i + 1];
    int32_t lastSize = -1;
    bool anySize = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (IsSizeWord(words[i])) {
            lastSize = PointsOf(words[i]);
            anySize = true;
        } else if (IsLockStart(words[i])) {
            const int32_t after = nextSize[i + 1];
            LockedSizes.push_back(after >= 0 ? after : std::max(0, lastSize));
        }
    }
    if (anySize)
        Rescale(0);
    else if (Control)
        Control->StreamFormat = 1;
}

void RTFBestFit::Rescale(int32_t a)
{
    LargestSize = LowerLimit;
    SmallestSize = UpperLimit;

    // Locked spans keep their sizes: each span states its size, and the
    // text after it states the size it had before.
    {
        const std::vector<TRtfWord> words = RtfWords(WorkText);
        // For each word: the index of the next size word and of the next
        // end marker at or after it.
        std::vector<size_t> nextSize(words.size() + 1, words.size()), nextEnd(words.size() + 1, words.size());
        for (size_t i = words.size(); i-- > 0;) {
            nextSize[i] = IsSizeWord(words[i]) ? i : nextSize[i + 1];
            nextEnd[i] = IsLockEnd(words[i]) ? i : nextEnd[i + 1];
        }
        // The size words to insert, by position. A marker inside an open
        // span shares that span's end: the end gets one size word, the
        // first one asked for, and the text is copied once, in order.
        std::map<size_t, std::string> inserts;
        const auto insertAt = [&](size_t position, const std::string& piece) { inserts.emplace(position, piece); };
        int32_t before = -1;
        size_t k = 0;
        for (size_t i = 0; i < words.size() && k < LockedSizes.size(); ++i) {
            if (IsSizeWord(words[i]))
                before = PointsOf(words[i]);
            if (!IsLockStart(words[i]))
                continue;
            const int32_t locked = LockedSizes[k++];
            const size_t end = nextEnd[i + 1];
            const size_t size = nextSize[i + 1];
            const bool inside = size < words.size() && size < end;
            if (inside && PointsOf(words[size]) == locked)
                continue;
            if (!inside && locked > 0)
                insertAt(words[i].End, "\\fs" + std::to_string(2 * locked));
            if (end >= words.size())
                break;
            const size_t after = words[end].End;
            if (locked > 0 && WorkText.compare(after, 3, "\\fs") != 0)
                insertAt(after, "\\fs" + std::to_string(2 * (before >= 0 ? before : locked)));
        }
        if (!inserts.empty()) {
            std::string out;
            size_t copied = 0;
            for (const auto& [position, piece] : inserts) {
                out.append(WorkText, copied, position - copied);
                out += piece;
                copied = position;
            }
            out.append(WorkText, copied, std::string::npos);
            WorkText = std::move(out);
        }
    }

    // Measuring: sizes outside locked spans.
    const std::vector<TRtfWord> words = RtfWords(WorkText);
    std::vector<bool> outside(words.size(), true);
    bool inSpan = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (IsLockStart(words[i]))
            inSpan = true;
        else if (IsLockEnd(words[i]))
            inSpan = false;
        else if (IsSizeWord(words[i]))
            outside[i] = !inSpan;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (!IsSizeWord(words[i]) || !outside[i])
            continue;
        const int32_t d = PointsOf(words[i]);
        LargestSize = std::max(LargestSize, d);
        SmallestSize = std::min(SmallestSize, d);
    }
    if (LargestSize <= 0)
        LargestSize = 4;

    // Rewriting.
    const double factor = double(LargestSize + a) / double(LargestSize);
    std::string out;
    out.reserve(WorkText.size() + 16);
    size_t copied = 0;
    LargestSize = LowerLimit;
    SmallestSize = UpperLimit;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!IsSizeWord(words[i]) || !outside[i])
            continue;
        const int32_t d = PointsOf(words[i]);
        int32_t half;
        if (!FixedStep)
            half = 2 * std::max(LowerLimit, std::max(4, int32_t(std::min(d * factor, double(LargestPoints)))));
        else
            half = LowerLimit > d ? 2 * LowerLimit : 2 * d + a;
        half = std::clamp(half, 2, 2 * LargestPoints);
        const size_t digits = words[i].NameEnd;
        out.append(WorkText, copied, digits - copied);
        out += std::to_string(half);
        copied = words[i].End;
        LargestSize = std::max(LargestSize, half / 2);
        SmallestSize = std::min(SmallestSize, half / 2);
    }
    out.append(WorkText, copied, std::string::npos);
    WorkText = std::move(out);
}

void RTFBestFit::SetPlainHeight(int32_t points)
{
    if (!Control)
        return;
    Control->PlainPoints = points;
    QTextCharFormat f;
    f.setFontPointSize(points);
    Control->ApplyToAll(f);
    Control->RenderToMetafile(true);
}

bool RTFBestFit::Run(int32_t smallest, int32_t largest)
{
    Steps = 0;
    if (!Control || Empty)
        return false;
    // Limits from outside stay usable: at least a point, the largest not
    // below the smallest and not above 1638 points.
    smallest = std::clamp(smallest, 1, LargestPoints);
    largest = std::clamp(largest, smallest, LargestPoints);
    UpperLimit = largest;
    LowerLimit = smallest;
    PlainSize = largest;
    Control->PaintBand = false;
    Control->MarkedRed = false;
    ReadLargest = 0;
    if (FindRtfWord(WorkText, "fs", 0, true) != std::string::npos) {
        // Sizes below the smallest become the smallest; locked spans state
        // their sizes. The control reads the text once more only when that
        // changed it: every trial scales the sizes of the text it read.
        Rescale(0);
        ReadLargest = LargestSize;
        Control->PlainPoints = 0;
        if (!Control->Holds(WorkText))
            Control->LoadContents(TLumoContents(WorkText));
        Control->StreamFormat = 2;
    } else {
        Control->StreamFormat = 1;
    }
    // The search: text that does not fit at the smallest size is refused
    // after that one measuring; text that fits at the largest is done; the
    // rest halves the interval between them. Fitting grows with the size
    // as far as a search can tell: the answer is the largest size that
    // fits, to the point.
    FitsAt = FailsAt = 0;
    if (!Measure(LowerLimit)) {
        FitsAt = FailsAt = LowerLimit;
    } else if (UpperLimit == LowerLimit || Measure(UpperLimit)) {
        FitsAt = FailsAt = UpperLimit;
    } else {
        FitsAt = LowerLimit;
        FailsAt = UpperLimit;
    }
    while (!Step())
        ;
    return true;
}

int32_t RTFBestFit::ScaledSize(double size, int32_t points) const
{
    // As the rewriting of the RTF scales a size word; text that took its
    // size from no size word (larger than all of them) stays within the
    // largest size.
    const double factor = double(points) / double(std::max(1, ReadLargest));
    const int32_t d = std::min(int32_t(size), LargestPoints);
    const int32_t scaled = std::max(LowerLimit, std::max(4, int32_t(std::min(d * factor, double(LargestPoints)))));
    return std::clamp(std::min(scaled, std::max(UpperLimit, 4)), 1, LargestPoints);
}

bool RTFBestFit::Measure(int32_t points)
{
    ++Steps;
    MeasuredAt = points;
    if (ReadLargest > 0) {
        Control->ScaleSizes([&](double size) { return ScaledSize(size, points); });
        Control->RenderToMetafile(true);
    } else {
        PlainSize = points;
        SetPlainHeight(points);
    }
    return Control->FitCount >= Control->TextLength();
}

int32_t RTFBestFit::ShrinkStep(int32_t largest, bool grown)
{
    if (grown)
        return 1;
    if (largest > 120)
        return -30;
    if (largest >= 73 && largest <= 119)
        return -15;
    return -5;
}

bool RTFBestFit::Step()
{
    if (FailsAt - FitsAt > 1 && Steps < MaxSearchSteps) {
        const int32_t middle = FitsAt + (FailsAt - FitsAt) / 2;
        if (Measure(middle))
            FitsAt = middle;
        else
            FailsAt = middle;
        return false;
    }
    // The answer: the control shows the text at it, and the working text
    // holds its sizes.
    if (MeasuredAt != FitsAt)
        Measure(FitsAt);
    if (ReadLargest > 0) {
        Rescale(FitsAt - ReadLargest);
        Grown = LargestSize > ReadLargest;
    }
    LastFitCount = uint32_t(Control->FitCount);
    Control->PaintBand = true;
    Control->RenderToMetafile(true);
    return true;
}

void RTFBestFit::MarkOverflow()
{
    // The whole text in red, drawn so; its layout stays as it is.
    Control->MarkedRed = true;
    Control->PaintBand = true;
    Control->RenderToMetafile(true);
}

bool RTFBestFit::CheckFits()
{
    if (!Control)
        return true;
    if (Control->FitCount >= Control->TextLength() || (TextObject && TextObject->AllowOverflow))
        return true;
    MarkOverflow();
    return false;
}
