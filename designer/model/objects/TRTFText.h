// The rich-text object (type 312): formatted text kept as RTF in the text
// object's contents, laid out and rendered by the rich-edit control
// (TLumoRichEdit.h) on the label's printer into an enhanced metafile, which
// the object plays at any quarter turn. It offers best fit (the text's font
// sizes change between a smallest and a largest size until the text fits)
// and variable height (the frame follows the text). It is always printed as
// a picture.
#pragma once

#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/metafile/Metafile.h"

#include <functional>

class TRTFText : public TText {
public:
    TRTFText(TLabelContext* label, int32_t id);
    // A rich text with its top-left corner at (x, y), 2000 x 2000 units.
    TRTFText(TLabelContext* label, int32_t id, int32_t x, int32_t y);
    TRTFText(const TRTFText& other);
    ~TRTFText() override;

    // ---- the virtual operations the rich text overrides
    TObject* Clone() const override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    int CountPrinterElements(TDC& printerDC, const TDrawPass& pass) override { return TObject::CountPrinterElements(printerDC, pass); }
    RECT GetElementRect(int n) override { return TObject::GetElementRect(n); }
    void DragResize(POINT& delta) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    bool CannotPrintCheck() override;
    void RestoreState() override;
    bool SetContents(const TLumoContents& value, int serial, int index) override;
    int GetPrintType() override { return int(ObjectPicture); }
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;
    bool CheckPrinterElement(bool) override { return false; }
    std::string GetDefaultsName() const override { return "DRTF.DOB"; }
    HGLOBAL GetDefaultsBlock(bool create) override;
    void SyncFontSize(bool fromFrame) override;
    // The RTF is kept whole, up to RichTextMaxLength characters.
    int32_t GetStoredLengthLimit() const override { return RichTextMaxLength; }
    int32_t GetReadLengthLimit() const override { return RichTextMaxLength; }

    // Edits the contents: the outside rich-text editor when its server is
    // there, else ownEditor, the program's own rich-edit dialog (it edits
    // the RTF it is given and answers whether it was accepted; empty in a
    // program without windows). Answers false when the edit was cancelled
    // and the contents are empty.
    bool RunExternalEditor(const std::function<bool(std::string& rtf)>& ownEditor);

    // The enhanced metafile of the last rendering (owned); replaced by each
    // rendering, deleted with the object.
    void SetRendering(HENHMETAFILE metafile);
    HENHMETAFILE GetRendering() const { return Rendering; }

    // What is wrong with the contents as RTF (None when they are sound RTF
    // or plain text); checked again only when the contents change.
    RtfDamage GetDamage();
    // The error text of damaged contents: the language module's words for
    // damaged rich text and for what is wrong.
    static std::string DamageText(RtfDamage damage);
    // The words for what is wrong alone.
    static std::string DamageWhat(RtfDamage damage);

    // ---- fields, behind the text object's
    // Drawn on the label and not completed yet (no contents asked for).
    bool MarkedNew = false;
    int32_t MinFontSize = 4;
    int32_t MaxFontSize = 48;
    bool TextFits = true;
    bool VariableHeight = false;
    bool BestFit = false;
    TWAxisData WidthIndexAxis;
    TWAxisData HeightIndexAxis;
    bool UniformFace = true;
    bool UniformSize = true;
    bool UniformFlags[4] = {};

private:
    void InitRichText();
    HENHMETAFILE Rendering = nullptr;
    TLumoContents checkedContents_;
    RtfDamage damage_ = RtfDamage::None;
    bool checked_ = false;
};

// Binds a rich text without a variable to a new variable "RTF" of input
// type 8 (or names an unnamed bound one so).
void BindRichTextVariable(TRTFText& object);
// Keeps the value of the object's rich-text variable equal to its contents.
void KeepRichTextValue(TRTFText& object);
