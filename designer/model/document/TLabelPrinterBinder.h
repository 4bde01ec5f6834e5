// The binding of a label to its printer: after a label is made or read,
// after its printer or page setup changed and after the system reports
// changed printer settings (TLabelPrinterBinding.cpp, TLabelPrinterLoad.cpp,
// TLabelPrinterByName.cpp). It decides the page, the resolution of every
// unit and object, the driver records the label sees and the printer
// context the objects measure with. The label's printer operations
// (TLabel::ChangePrinter, BindPrinterOnLoad, SetPrinterByName,
// CheckPrinterChange) call a binder made for the label; it keeps nothing of
// its own between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLabel;
class TLumoPrintDC;
class TLumoPrinter;

class TLabelPrinterBinder {
public:
    explicit TLabelPrinterBinder(TLabel& label) : label_(label) {}

    // See the TLabel operations of the same names.
    int ChangePrinter(TLumoPrinter* printer);
    void ChangePrinter(bool adoptResolution, bool resetBarcodePictures, bool quiet);
    bool BindPrinterOnLoad(const std::string& modelName, bool readsStoredDevMode,
                           const std::vector<uint8_t>& storedDevMode, const std::vector<uint8_t>& stockDevMode);
    bool SetPrinterByName(std::string name);
    void CheckPrinterChange();

private:
    // The steps of a binding: the printer selected and attached to the
    // driver supervisor; the page read from it (paged false when the printer
    // reports none); two faces and the paper handling matched to the printer
    // (answers whether barcodes forget their pictures); the layout fitted to
    // the page; the paper's form name; every object measured again on the
    // printer; the status values, marker line, cutter settings, store
    // location, RFID tag types and the notes shown.
    void AttachPrinter();
    std::shared_ptr<TLumoPrintDC> ReadPage(bool& paged);
    void MatchFaces();
    bool MatchPaperHandling(TLumoPrintDC* dc, bool resetPictures);
    void LayOut(bool paged, bool adoptResolution);
    void NameForm();
    void MeasureObjects(std::shared_ptr<TLumoPrintDC> dc, bool adoptResolution, bool resetPictures, bool quiet);
    void FinishBinding(bool firstBinding, bool quiet);

    // The steps of the binding on load: the printer of this machine the
    // label goes to, selected (false when the label is refused); the stored
    // page setup against it; an Epson printer's custom layout.
    struct TLoadChoice;
    bool FindLoadPrinter(TLoadChoice& choice);
    bool SelectLoadPrinter(TLoadChoice& choice, const std::string& modelName);
    void ApplySettingsPaper();
    void MergeStoredPaper(TLoadChoice& choice, const std::vector<uint8_t>& source);
    void TakeStoredSetup(TLoadChoice& choice, const std::vector<uint8_t>& source);
    void MergeStoredSetup(TLoadChoice& choice, const std::vector<uint8_t>& source);
    void KeepEpsonLayout();

    TLabel& label_;
};
