// The barcode object (type 304): the barcode's contents and one settings
// record of the barcode engine. The engine encodes, measures and paints; the
// object decides when to ask it, turns its answers into the object's frame,
// allowed sizes and messages, binds the barcode to a variable, decides
// whether the printer draws it itself (a printer element) or receives it as
// a picture, and keeps the engine's record inside the object record.
//
// Every engine call goes through the label's barcode server with the
// printer's scale, so that module widths are whole printer dots; painting
// uses the label's current scale.
#pragma once

#include "components/barkern/TBarcodeData.h"
#include "designer/model/objects/TObject.h"

#include <vector>

class TBarcode : public TObject {
public:
    TBarcode(TLabelContext* label, int32_t id);
    // A new barcode at a position (size 0 until it is processed).
    static TBarcode* TBarcodeAt(TLabelContext* label, int32_t id, int32_t x, int32_t y);
    TBarcode(const TBarcode& other);
    ~TBarcode() override;

    bool HasSeparateText() override;
    void AddSeparateText(std::vector<TObject*>& list) override;
    TObject* Clone() const override;
    void RestoreAdjust() override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    int GetMaxLength() override;
    bool UsesPrinterResident() override;
    RECT GetElementRect(int i) override;
    void DragResize(POINT& delta) override;
    void Rotate90(const RECT& around) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    TColor GetDrawColor() override;
    bool BindVariable(TVar* var, bool apply) override;
    void SaveState() override;
    void RestoreState() override;
    bool IsEmpty() override;
    bool SetContents(const TLumoContents& value, int record, int index) override;
    void SetSampleContents(int length) override;
    int GetPrintType() override;
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;
    bool CheckPrinterElement(bool report) override;
    std::string GetDefaultsName() const override;
    HGLOBAL GetDefaultsBlock(bool create) override;

    // Whether a date (date set) or time picture yields contents that the
    // barcode's format and fixed length accept.
    bool CheckClockFormat(const std::string& format, bool date, int formatId, int length);
    // The engine's printer-data flag of the barcode's kind (bit 3 of its
    // specific data), 0 when it does not know.
    int GetPrinterDataFlag();

    // The frame at the last successful processing; all -1 when the barcode
    // has not been processed since loading, fitting or construction.
    bool HasLastProcessedRect() const { return LastProcessed.right != -1 && LastProcessed.bottom != -1; }
    void ClearLastProcessedRect() { LastProcessed = RECT{-1, -1, -1, -1}; }

    TLumoContents Contents;
    TLumoContents SavedContents;
    TBarcodeData Data;
    RECT LastProcessed{-1, -1, -1, -1};
    uint8_t Padded = 0;

private:
    // Encodes and measures; raises the message of an engine error.
    void Process();
    int ProcessOnce(const TLumoContents& text, TLSize& size);
    void UpdateSizePositions();
};

// The message numbers of the engine's errors, 0 for a code that is success.
int BarcodeErrorMessage(int engineResult);
