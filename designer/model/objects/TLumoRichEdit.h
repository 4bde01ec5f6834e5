// The layout engine of the rich-text object: a rich-text document sized to
// the object's frame in printer dots and measured at the printer's
// resolution. It loads the object's contents (RTF, or plain text that it
// turns into RTF in the object's font), tells how many characters fit the
// frame and renders the fitting part into an enhanced metafile, the
// object's rendering. RTFVariableHeight searches the smallest frame height
// at which the whole text fits, on one layout of the text; RTFBestFit
// halves the interval between a smallest and a largest size to find the
// largest at which the text fits: it scales the sizes of the text the
// control read once (keeping the sizes of locked spans) and rewrites the
// size control words of the RTF to the answer.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <QTextDocument>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QTextCharFormat;
class TRTFText;
class TWindow;

class TLumoRichEdit {
public:
    // A control over rect (printer dots) for the object, measuring on the
    // printer context.
    TLumoRichEdit(TWindow* parent, const RECT& rect, TRTFText* object, HDC referenceDC);
    ~TLumoRichEdit();
    TLumoRichEdit(const TLumoRichEdit&) = delete;
    TLumoRichEdit& operator=(const TLumoRichEdit&) = delete;

    // Loads a text: RTF (recognised by its "{\rtf" header) as rich text,
    // anything else as plain text.
    void LoadContents(const TLumoContents& text);
    // Measures the text against the control's size and renders the part
    // that fits into the object's rendering; FitCount takes the count.
    void RenderToMetafile(bool transparent);
    // The control's size in printer dots.
    void SetSize(int32_t width, int32_t height);
    SIZE GetClientSize() const { return size_; }
    // The number of characters of the text (its selection of all text).
    int32_t TextLength() const;
    // Applies a character format to all text.
    void ApplyToAll(const QTextCharFormat& format);
    // The document as RTF.
    std::string ToRtf() const;
    QTextDocument& Document() { return document_; }
    // Whether the control holds text as it was last loaded.
    bool Holds(const std::string& text) const { return loaded_ == text; }
    // Gives every run of text outside locked spans, and every paragraph's
    // own size (that of its empty lines), the size in points that size
    // answers for the size it had when loaded: best fit tries sizes on the
    // text it read once, without reading it again.
    void ScaleSizes(const std::function<int32_t(double)>& size);

    TLumoContents Contents;
    TRTFText* TextObject = nullptr;
    HDC ReferenceDC = nullptr;
    bool PaintBand = true;
    // Set by the searches for their trials: the rendering only measures.
    bool MeasureOnly = false;
    int32_t FitCount = 0;
    int32_t StreamFormat = 2;
    // The size best fit gives text without sizes of its own, in points (0:
    // the object's font size).
    int32_t PlainPoints = 0;
    // The number of renderings so far (each is one trial of a search).
    int32_t Renderings = 0;
    // Text that does not fit is drawn in red.
    bool MarkedRed = false;

private:
    // A stretch of text (or of paragraphs) outside locked spans whose size
    // was the same when loaded.
    struct TSizedRun {
        int32_t first = 0; // a position, or a paragraph's number
        int32_t last = 0;  // the position after the stretch, or the last paragraph's number
        double loaded = 0;
        int32_t current = -1;
        bool paragraphs = false;
        bool joins = false; // nothing locked lies between it and the run before
    };
    // Layout waits until the next measuring: a change of the text's formats
    // lays out nothing, and the measuring lays out only as far as it reads.
    void DeferLayout();
    void Relayout();
    void TakeSizedRuns();
    void CountFacesAndSizes();
    int32_t ComputeFitCount();
    void DrawFitting(HDC dc, int32_t count);

    QTextDocument document_;
    std::string loaded_;
    std::vector<TSizedRun> runs_;
    bool runsTaken_ = false;
    // The faces and sizes of the text, counted again after a change.
    bool formatsChanged_ = true;
    bool uniformFace_ = true;
    bool uniformSize_ = true;
    double onlySize_ = 0;
    std::unique_ptr<QImage> device_; // the printer's resolution for layout
    SIZE size_{};
    int dpiX_ = 203;
    int dpiY_ = 203;
};

class RTFVariableHeight {
public:
    RTFVariableHeight(TLumoRichEdit* control, TRTFText* object) : Control(control), TextObject(object) {}
    void SetText(const std::string& text);
    void Apply(const RECT& rect);

    TLumoRichEdit* Control;
    TRTFText* TextObject;
    std::string Text;
    int32_t LargestSize = 0;
    int32_t SmallestSize = 0;
    int32_t HeightFloor = 0;
};

class RTFBestFit {
public:
    RTFBestFit(TLumoRichEdit* control, TRTFText* object) : Control(control), TextObject(object) {}

    void SetText(const std::string& text);
    bool Run(int32_t smallest, int32_t largest);
    bool CheckFits();
    // One step of the search: halves the interval of sizes still open;
    // true when the search ends.
    bool Step();
    // The change of the largest size in points of a step of text that does
    // not fit, as the stepping search took it: coarse for large sizes, +1
    // after growing. The halving search needs no steps of its own.
    static int32_t ShrinkStep(int32_t largest, bool grown);
    // Scales every size outside locked spans (see the .cpp).
    void Rescale(int32_t a);
    void SetPlainHeight(int32_t points);
    void MarkOverflow();
    void ShiftText(size_t position, int delta);
    // The size of the "\fs" word at position, in points (may hold a half).
    double ParseSize(size_t position) const;

    uint32_t LastFitCount = 0;
    bool FixedStep = false;
    std::vector<int32_t> LockedSizes;
    bool Empty = false;
    TLumoRichEdit* Control;
    TRTFText* TextObject;
    std::string WorkText;
    int32_t LargestSize = 0;
    int32_t SmallestSize = 0;
    int32_t UpperLimit = 0;
    int32_t LowerLimit = 0;
    bool Grown = false;
    int32_t PlainSize = 72;
    // The number of measurings the last search made (bounded).
    int32_t Steps = 0;

private:
    void Reload();
    // Measures the text with the largest size outside locked spans at
    // points (the plain size for text without sizes); true when it fits.
    bool Measure(int32_t points);
    // The size in points a size of the text as read takes for the largest
    // size points.
    int32_t ScaledSize(double size, int32_t points) const;

    // The search: the largest size of the text as read, and the interval
    // of largest sizes still open (the lower end fits, the upper does not).
    int32_t ReadLargest = 0;
    int32_t FitsAt = 0;
    int32_t FailsAt = 0;
    int32_t MeasuredAt = 0;
};

// ---- the RTF control words the searches read and rewrite, found whole:
// "\fs" only with a number, "\fl" only as the locked-span marker (never
// the start of "\fldinst" or "\fldrslt"), escaped backslashes skipped.
// The position of the next control word (its backslash) from position from,
// or npos; with a number, the word counts only when digits follow it.
size_t FindRtfWord(const std::string& text, const char* word, size_t from, bool withNumber);
// The positions of the locked-span markers "\fl" and of their ends "\fl0".
size_t FindLockStart(const std::string& text, size_t from);
size_t FindLockEnd(const std::string& text, size_t from);
