// The binding of a label to its printer: after a label is made or read,
// after its printer or page setup changed and after the system reports
// changed printer settings (TLabelPrinterBinding.cpp, TLabelPrinterLoad.cpp,
// TLabelPrinterByName.cpp). It decides the page, the resolution of every
// unit and object, the driver records the label sees and the printer
// context the objects measure with. Callers make a binder for the label
// where they bind it (TLabelPrinterBinder(label).ChangePrinter(printer)); it
// keeps nothing of its own between calls.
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

    // Binds the label to its printer again (to printer's device name and
    // device mode when one is given, else to the name the label holds),
    // keeping the label's layout, and runs the whole binding below (quiet
    // without a view). 0 when bound; otherwise the message number of the
    // failure (PrinterNotInstalled when no printer of that name is
    // installed, NoPrinterName when the label names none).
    int ChangePrinter(TLumoPrinter* printer = nullptr);
    static constexpr int PrinterNotInstalled = 1609;
    static constexpr int NoPrinterName = 1610;
    // Binds the label to its printer object as it stands: page geometry,
    // driver records, sides and faces, paper flags, the layout fitted to the
    // page, the objects measured again (those that fail are dropped), the
    // store location looked up again. adoptResolution: units and objects take
    // the printer's resolution keeping their values (else converted);
    // resetBarcodePictures: barcodes forget their stored pictures; quiet (also
    // in automation mode): no messages, zoom or status texts. Raises TXOwl
    // 1011 (no default printer), 1012 (printer not listed).
    void ChangePrinter(bool adoptResolution, bool resetBarcodePictures, bool quiet);
    // Binds the printer object while the label is read: the stored names and
    // device mode (storedDevMode: the stream's bytes, null for the text form
    // or an old version) against the printers of this machine. False when
    // the label is refused (the reason shown unless the user cancelled).
    bool BindPrinterOnLoad(const std::string& modelName, bool readsStoredDevMode,
                           const std::vector<uint8_t>& storedDevMode, const std::vector<uint8_t>& stockDevMode);
    // Binds the label to the installed printer of that name (or
    // \\server\share); false, with a message, when it is not usable, not
    // installed or its device mode cannot be copied.
    bool SetPrinterByName(std::string name);
    // On a printer other than the maker's label printers, the user-defined
    // paper is the paper of the label's own size ("label size"): the
    // printer's device mode on that paper takes the extent of a roll label's
    // layout (the labels with their offset and gaps; paper width and length
    // turned with the orientation). The binding that follows lays the label
    // out on it. False when the device mode holds another paper, runs a
    // label printer's driver or the label is a sheet (whose paper is its
    // sheet), and is left alone.
    bool GiveLabelSizePaper();
    // The system's printer settings changed: follows a new default printer
    // when the label uses the default, corrects the port, or moves to the
    // default printer when the printer is gone.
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
    void NotePaperNotOffered(TLumoPrintDC* dc);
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
