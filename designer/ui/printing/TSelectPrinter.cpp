/*
 * Lets the user replace a missing printer, using one caller-owned character buffer for both input
 * and output. Set-up fills the list box through the transfer record, reads the texts back into
 * Items, writes the message and then picks a preselection, first by driver, then by first word,
 * then by the default printer. Closing with OK looks the selected index up in Items and copies
 * that text to the buffer. Items must therefore keep the same order as the list box for as long as
 * the dialog is open.
 */
#include "designer/ui/printing/TSelectPrinter.h"

#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/frame/PrinterLists.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"

#include <cstring>
#include <strings.h>

namespace {

// Text without a space comes back whole, since find then gives npos. Text that starts with a space
// gives an empty word.
std::string FirstWord(const std::string& text)
{
    return text.substr(0, text.find(' '));
}

std::string Shortened(const std::string& text)
{
    return text.size() > 32 ? text.substr(0, 33) + "..." : text;
}

} // namespace

DEFINE_RESPONSE_TABLE1(TSelectPrinter, THelpDialog)
    EV_CHILD_NOTIFY(TSelectPrinter::IdPrinterList, LBN_DBLCLK, CmListDoubleClick),
END_RESPONSE_TABLE;

TSelectPrinter::TSelectPrinter(TWindow* parent, char* buffer, const TLumoContents& driverName, int resId,
                               HINSTANCE module, int bufferSize)
    : THelpDialog(parent, resId, module), Buffer(buffer), BufferSize(bufferSize), DriverName(driverName),
      Xfer(std::make_unique<TListBoxData>())
{
    Missing = new TStatic(this, IdMissingText, "");
    List = new TListBox(this, IdPrinterList);
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    // The dialog is given a raw pointer to the record, which Xfer owns, so the record must not be
    // replaced while the dialog lives.
    SetTransferBuffer(static_cast<void*>(Xfer.get()), sizeof(TListBoxData));
    List->EnableTransfer();
}

TSelectPrinter::~TSelectPrinter() = default;

std::string TSelectPrinter::QuotedPrinterName(const std::string& missing, const std::string& driver)
{
    std::string quoted = "\"" + missing;
    // The limit counts the opening quote, so 32 characters of the name remain before the dots. The
    // driver is added after the cut and is never shortened.
    if (quoted.size() > 33)
        quoted = quoted.substr(0, 33) + "...";
    if (missing != driver)
        quoted += " (" + driver + ")";
    return quoted + "\"";
}

void TSelectPrinter::SetBuffer(const std::string& text)
{
    if (!Buffer || BufferSize <= 0)
        return;
    // One byte is kept for the terminator: a 256-byte buffer takes at most 255 characters and
    // longer text is cut.
    const size_t n = std::min(text.size(), size_t(BufferSize - 1));
    std::memcpy(Buffer, text.data(), n);
    Buffer[n] = '\0';
}

void TSelectPrinter::SetupWindow()
{
    FillPrinterListBox(*Xfer, nullptr);
    THelpDialog::SetupWindow();

    // The item texts, in the order the list box holds them.
    Items.clear();
    Xfer->Clear();
    // Both Items and the record are rebuilt from what the list box holds, so that a list index is
    // also an index into Items.
    for (int i = 0; i < List->GetCount(); ++i) {
        std::string text = List->GetString(i).substr(0, 511);
        Items.emplace_back(text.c_str());
        Xfer->AddString(text);
    }
    TransferData(tdSetData);

    const std::string missing = Buffer ? Buffer : "";
    const std::string driver = DriverName.narrow();
    std::string pattern;
    if (LoadStringById(nullptr, StringPrinterMissing, pattern) <= 0)
        pattern = "The printer %s is not installed. Choose another printer:";
    const size_t at = pattern.find("%s");
    if (at != std::string::npos)
        pattern.replace(at, 2, QuotedPrinterName(missing, driver));
    Missing->SetText(pattern.c_str());

    // The list reflects the printers as they are now.
    VerifyPrinters(false);

    // A printer of the label's driver comes first.
    if (!driver.empty()) {
        // This path returns without writing the buffer and leaves Found false, so until OK the
        // buffer still holds the missing printer's name.
        for (TCXPrinterInfo* e : LumoPrinters)
            if (e->DriverName == driver) {
                List->SetSelString(e->Name.c_str());
                if (List->GetSelIndex() < 0 && List->GetCount() > 0)
                    List->SetSelIndex(0);
                return;
            }
    }

    // Else a printer whose name begins with the same word.
    const std::string word = FirstWord(missing);
    std::string preselect;
    for (const TLumoContents& item : Items) {
        const std::string itemWord = FirstWord(item.narrow());
        // The item's first word must be a prefix of the missing printer's, ignoring case: an item
        // "Lab 2" matches a missing "LABEL 5", but "Label 2" does not match "LAB 5". The check for
        // an empty word is needed because an empty prefix would match everything.
        if (!itemWord.empty() && word.size() >= itemWord.size() &&
            strncasecmp(word.c_str(), itemWord.c_str(), itemWord.size()) == 0) {
            Found = true;
            preselect = itemWord;
            break;
        }
    }
    if (!Found)
        preselect = GetDefaultPrinterName();
    preselect = Shortened(preselect);
    SetBuffer(preselect);
    if (!preselect.empty())
        List->SetSelString(preselect.c_str(), 0);
    if (List->GetSelIndex() < 0 && List->GetCount() > 0)
        List->SetSelIndex(0);
}

bool TSelectPrinter::CanClose()
{
    if (!THelpDialog::CanClose())
        return false;
    const int selected = List->GetSelIndex();
    // With no valid selection the buffer keeps what SetupWindow left in it.
    if (selected >= 0 && size_t(selected) < Items.size())
        SetBuffer(Items[size_t(selected)].narrow());
    return true;
}

void TSelectPrinter::CmListDoubleClick()
{
    CmOk();
}
