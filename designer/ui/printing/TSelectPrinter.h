// The printer selection shown while a label is loaded whose saved printer
// is not installed: it names the missing printer, lists the usable installed
// printers with a sensible preselection and returns the printer the user
// picked.
#pragma once

#include "components/lgood/THelpDialog.h"
#include "components/lgood/TLumoContents.h"
#include "platform/framework/ResponseTable.h"

#include <memory>
#include <string>
#include <vector>

class TListBox;
class TStatic;
class TListBoxData;

class TSelectPrinter : public THelpDialog {
public:
    static constexpr int DialogId = 91;
    static constexpr int IdPrinterList = 891;
    static constexpr int IdMissingText = 897;
    // The text above the list: "%s" is the missing printer.
    static constexpr UINT StringPrinterMissing = 9092;

    // buffer: in the missing printer's name, out the chosen one (at least
    // bufferSize bytes, 256 or more).
    TSelectPrinter(TWindow* parent, char* buffer, const TLumoContents& driverName, int resId = DialogId,
                   HINSTANCE module = nullptr, int bufferSize = 256);
    ~TSelectPrinter() override;

    void SetupWindow() override;
    // OK: the selected printer's full name goes into the caller's buffer.
    bool CanClose() override;

    bool GetFound() const { return Found; }
    // The quoted name static 897 shows for a missing printer and its driver.
    static std::string QuotedPrinterName(const std::string& missing, const std::string& driver);

private:
    void CmListDoubleClick();
    void SetBuffer(const std::string& text);

    char* Buffer;
    int BufferSize;
    TLumoContents DriverName;
    bool Found = false;
    std::vector<TLumoContents> Items;
    // The transfer record of the list box (list box 891).
    std::unique_ptr<TListBoxData> Xfer;
    TListBox* List;
    TStatic* Missing;

    DECLARE_RESPONSE_TABLE(TSelectPrinter);
};
