// The memory-card plug-in interface: what the downloader asks of the
// library that serves one kind of memory card (its fonts and pictures, the
// memory-card file and the talk with the printer about them).
//
// A plug-in is a shared library with one C entry point, CardPluginFactoryName,
// taking the interface version the caller speaks and a class identifier in
// brace form. It answers a new CardPlugin object, or null when it does not
// know that version or class. The library's path is found through the class
// identifier (see downloader/CardPlugins.h).
//
// Every operation answers a status (0 or more: success; below 0: failure).
// Some answer a second status in an out argument; where the downloader
// checks it, a failing value ends the command like a failing result.
// Texts are UTF-16. Items are shared: an item held by the caller stays
// valid after DeleteFont or after an Edit replaced it in the collection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

using PluginStatus = int32_t;
constexpr PluginStatus PluginOk = 0;
constexpr PluginStatus PluginFailed = int32_t(0x80004005u);
constexpr PluginStatus PluginBadArgument = int32_t(0x80070057u);
inline bool PluginSucceeded(PluginStatus s) { return s >= 0; }

// The interface version this header describes.
constexpr int32_t CardPluginApiVersion = 1;
constexpr const char* CardPluginFactoryName = "KavexCreateCardPlugin";

// Item kinds (GetKind).
constexpr int32_t CardItemFont = 0;
constexpr int32_t CardItemPicture = 1;

class IDownloadable {
public:
    virtual ~IDownloadable() = default;
    // The font's list text; for pictures only used in messages.
    virtual PluginStatus GetName(std::u16string& name) = 0;
    virtual PluginStatus GetKind(int32_t& kind) = 0;
    // Sends the item to the card of slot / deletes it there / prints a sample.
    virtual PluginStatus Download(int32_t slot, bool& ok, PluginStatus& status) = 0;
    virtual PluginStatus Remove(int32_t slot, bool& ok, PluginStatus& status) = 0;
    virtual PluginStatus TestPrint(int32_t slot, bool& ok, PluginStatus& status) = 0;
    // The item takes part in downloads.
    virtual PluginStatus GetSelected(bool& selected) = 0;
    virtual PluginStatus GetMarked(bool& marked) = 0;
    virtual PluginStatus SetMarked(bool marked) = 0;
    // Writes what a download would send into tempFile; result 0 or less is
    // success, above 0 an error (then GetErrorID and the messages).
    virtual PluginStatus BuildDownloadStream(const std::u16string& tempFile, const std::u16string& objectData,
                                             const std::u16string& moreInfo, int32_t slot, int32_t& result) = 0;
    virtual PluginStatus NotifyDesigner(int32_t& result) = 0;
    virtual PluginStatus GetErrorID(int32_t& id) = 0;
    virtual PluginStatus GetErrorMessage(std::u16string& text) = 0;
    virtual PluginStatus GetDetailedErrorMessage(std::u16string& text) = 0;
};

class IFontItem : public IDownloadable {
public:
    virtual PluginStatus GetFontName(std::u16string& face) = 0;
    virtual PluginStatus GetFontSize(int32_t& points) = 0;
    // Style words "fsBold", "fsItalic", "fsUnderline", "fsStrikeout".
    virtual PluginStatus GetFontStyle(std::u16string& styles) = 0;
    virtual PluginStatus GetFontFile(std::u16string& file) = 0;
    virtual PluginStatus GetCharset(int32_t& charset) = 0;
    virtual PluginStatus GetWidthDots(int32_t& dots) = 0;
    virtual PluginStatus GetHeightDots(int32_t& dots) = 0;
    virtual PluginStatus GetEstimatedSize(int32_t& bytes) = 0;
    virtual PluginStatus GetDownloaded(bool& downloaded) = 0;
    virtual PluginStatus SetDownloaded(bool downloaded) = 0;
    // Bytes really taken after a download; 0 unknown.
    virtual PluginStatus GetDataSize(int32_t& bytes) = 0;
    virtual PluginStatus SetDataSize(int32_t bytes) = 0;
    virtual PluginStatus GetID(int32_t& id) = 0;
    virtual PluginStatus SetTestString(const std::u16string& text) = 0;
};

class IPictureItem : public IDownloadable {
public:
    virtual PluginStatus GetFileName(std::u16string& file) = 0;
    virtual PluginStatus GetHeightDots(int32_t& dots) = 0;
    virtual PluginStatus GetWidthDots(int32_t& dots) = 0;
    virtual PluginStatus GetEstimatedSize(int32_t& bytes) = 0;
    virtual PluginStatus GetDownloaded(bool& downloaded) = 0;
    virtual PluginStatus SetDownloaded(bool downloaded) = 0;
    virtual PluginStatus GetDataSize(int32_t& bytes) = 0;
    virtual PluginStatus SetDataSize(int32_t bytes) = 0;
    virtual PluginStatus GetID(int32_t& id) = 0;
};

using TCardItem = std::shared_ptr<IDownloadable>;

class ICardItemCollection {
public:
    virtual ~ICardItemCollection() = default;
    virtual PluginStatus GetCount(int32_t& count) = 0;
    virtual PluginStatus GetItem(int32_t index, TCardItem& item) = 0;
    // Asks the user for a font / picture and adds it; index -1: nothing added.
    virtual PluginStatus AddFont(TCardItem& item, int32_t& index, PluginStatus& status) = 0;
    virtual PluginStatus AddPicture(TCardItem& item, const std::u16string& folder, int32_t& index,
                                    PluginStatus& status) = 0;
    // Lets the user change the item; it may come back replaced.
    virtual PluginStatus EditFont(TCardItem& item, PluginStatus& status) = 0;
    virtual PluginStatus EditPicture(TCardItem& item, PluginStatus& status) = 0;
    virtual PluginStatus DeleteFont(const TCardItem& item, bool& ok, PluginStatus& status) = 0;
    virtual PluginStatus DeletePicture(const TCardItem& item, bool& ok, PluginStatus& status) = 0;
    // By the list text; item empty when not found.
    virtual PluginStatus FindFont(const std::u16string& name, TCardItem& item, PluginStatus& status) = 0;
    virtual PluginStatus FindPicture(const std::u16string& file, TCardItem& item, PluginStatus& status) = 0;
    virtual PluginStatus SetTestString(const std::u16string& text) = 0;
};

class ICardSlot {
public:
    virtual ~ICardSlot() = default;
    virtual PluginStatus SetCardFile(const std::u16string& file) = 0;
    virtual PluginStatus SetInstalledFile(const std::u16string& file) = 0;
    virtual PluginStatus GetCardSize(int32_t& bytes) = 0;
    virtual PluginStatus SetCardSize(int32_t bytes) = 0;
    virtual PluginStatus SetSlotName(const std::u16string& name) = 0;
    virtual PluginStatus GetDescription(std::u16string& text) = 0;
    virtual PluginStatus SetDescription(const std::u16string& text) = 0;
    // The plug-in knows how much of the card is in use.
    virtual PluginStatus GetCapacityTracked(bool& tracked) = 0;
    virtual PluginStatus SetPluginName(const std::u16string& name) = 0;
    virtual PluginStatus SetPluginInfo(const std::u16string& text) = 0;
    virtual PluginStatus SetSlotIndex(int32_t index) = 0;
};

class ICardPlugin {
public:
    virtual ~ICardPlugin() = default;
    virtual PluginStatus FormatCard(int32_t slot, bool& ok, PluginStatus& status) = 0;
    virtual PluginStatus GetMemoryUsed(int32_t& bytes, PluginStatus& status) = 0;
    virtual PluginStatus SaveCard(const std::u16string& file, PluginStatus& status) = 0;
    virtual PluginStatus LoadCard(const std::u16string& file, PluginStatus& status) = 0;
    virtual PluginStatus GetItems(std::shared_ptr<ICardItemCollection>& items, PluginStatus& status) = 0;
    virtual PluginStatus SetPrinter(const std::u16string& printer) = 0;
    virtual PluginStatus GetSupportsFonts(bool& value) = 0;
    virtual PluginStatus GetSupportsPictures(bool& value) = 0;
    virtual PluginStatus GetFontRemoveSupported(bool& value) = 0;
    virtual PluginStatus GetPictureRemoveSupported(bool& value) = 0;
    virtual PluginStatus GetStatusPrintSupported(bool& value) = 0;
    virtual PluginStatus GetMaxFonts(int32_t& value) = 0;
    virtual PluginStatus GetMaxPictures(int32_t& value) = 0;
    // The slot now uses file (none when empty); installedFile: where the
    // driver expects its copy, empty when it needs none.
    virtual PluginStatus AssignCardFile(int32_t slot, const std::u16string& file, std::u16string& installedFile,
                                        bool& ok, PluginStatus& status) = 0;
    virtual PluginStatus GetVersion(std::u16string& version) = 0;
    virtual PluginStatus StatusPrint(int32_t slot, bool& ok, PluginStatus& status) = 0;
    virtual PluginStatus GetSlot(std::shared_ptr<ICardSlot>& slot) = 0;
    virtual PluginStatus GetFormatSupported(bool& value) = 0;
    virtual PluginStatus GetFirmwareSupported(bool& value) = 0;
    // Called once after creation, before every other call but SetPrinter.
    virtual PluginStatus Initialize(int32_t reserved, int32_t language, const std::u16string& helpFile,
                                    intptr_t window) = 0;
    // Whether the user may set the card's size in the card information
    // dialog (the card's capacity is the plug-in's to know otherwise).
    virtual PluginStatus GetCardSizeSupported(bool& value) = 0;
};

using CardPluginFactory = ICardPlugin* (*)(int32_t apiVersion, const char* classId);
