// A memory-card plug-in for tests: answers as its script says and records
// every call. Its card files are plain text, one item per line.
#include "tests/data/cardplugin/TestCardPluginScript.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <fstream>
#include <stdexcept>

namespace {

// The single state behind the plug-in, created on first use. The plug-in, slot and collection
// objects hold nothing themselves, so it does not matter how many of them are made or when they
// are released.
TTestPluginScript& Script()
{
    static TTestPluginScript script;
    return script;
}

// The result is UTF-8, the form in which names appear in the recorded calls and are passed on as
// file paths.
std::string Narrow(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// Records first and then looks for the bare operation name in Failing, so a call that is told to
// fail still appears in the list. Call("Remove", "A,1") records "Remove(A,1)". Callers set their
// results and change their state before or regardless of this, so a failing status does not mean
// that nothing happened.
PluginStatus Call(const std::string& operation, const std::string& arguments = {})
{
    Script().Calls.push_back(operation + "(" + arguments + ")");
    return Script().Failing.count(operation) ? PluginFailed : PluginOk;
}

// The font and picture interfaces share these methods, so the base is a parameter and the code is
// written once.
template <class Base>
class TItemBase : public Base {
public:
    explicit TItemBase(std::shared_ptr<TTestItemData> d) : d_(std::move(d)) {}
    // Shared with the script's item list: a change made through one wrapper is seen by the others
    // for the same item. It is public so that DataOf can reach it.
    std::shared_ptr<TTestItemData> d_;

    PluginStatus GetName(std::u16string& name) override { name = d_->Name; return Call("GetName"); }
    // Simple getters like this one are not recorded and cannot be made to fail, which keeps the
    // list of calls short.
    PluginStatus GetKind(int32_t& kind) override { kind = d_->Kind; return PluginOk; }
    // There are three separate answers: ok and status are results, while the returned value tells
    // whether the call itself worked. The script sets ok and the returned value independently.
    PluginStatus Download(int32_t slot, bool& ok, PluginStatus& status) override
    {
        ok = d_->DownloadOk;
        status = PluginOk;
        if (ok) {
            d_->Downloaded = true;
            // Derived from the number of calls recorded before this one: after three calls the
            // item gets ID 103. As the list grows with each download, later ones get other IDs
            // unless a test empties it.
            d_->Id = 100 + int32_t(Script().Calls.size());
        }
        return Call("Download", Narrow(d_->Name) + "," + std::to_string(slot));
    }
    PluginStatus Remove(int32_t slot, bool& ok, PluginStatus& status) override
    {
        ok = d_->RemoveOk;
        status = PluginOk;
        // Only the mark is cleared; the ID from the download stays.
        if (ok)
            d_->Downloaded = false;
        return Call("Remove", Narrow(d_->Name) + "," + std::to_string(slot));
    }
    PluginStatus TestPrint(int32_t slot, bool& ok, PluginStatus& status) override
    {
        ok = d_->TestPrintOk;
        status = PluginOk;
        return Call("TestPrint", Narrow(d_->Name) + "," + std::to_string(slot));
    }
    PluginStatus GetSelected(bool& v) override { v = d_->Selected; return PluginOk; }
    PluginStatus GetMarked(bool& v) override { v = d_->Marked; return PluginOk; }
    PluginStatus SetMarked(bool v) override { d_->Marked = v; return Call("SetMarked", Narrow(d_->Name) + "," + (v ? "1" : "0")); }
    // The unnamed arguments are ignored and not recorded either.
    PluginStatus BuildDownloadStream(const std::u16string& file, const std::u16string&, const std::u16string&, int32_t,
                                     int32_t& result) override
    {
        result = d_->BuildResult;
        // Any other result leaves the file untouched, so a test can tell a failed build by the
        // missing output as well as by the number.
        if (result == 0) {
            // Binary mode keeps the bytes of the stream unchanged, and a longer file from an
            // earlier run is cut off.
            std::ofstream out(Narrow(file), std::ios::binary | std::ios::trunc);
            out << d_->Stream;
        }
        return Call("BuildDownloadStream", Narrow(d_->Name));
    }
    PluginStatus NotifyDesigner(int32_t& result) override { result = 0; return Call("NotifyDesigner", Narrow(d_->Name)); }
    PluginStatus GetErrorID(int32_t& id) override { id = d_->ErrorId; return PluginOk; }
    PluginStatus GetErrorMessage(std::u16string& t) override { t = d_->ErrorMessage; return PluginOk; }
    PluginStatus GetDetailedErrorMessage(std::u16string& t) override { t = d_->DetailedErrorMessage; return PluginOk; }

    PluginStatus GetHeightDots(int32_t& v) override { v = d_->Height; return PluginOk; }
    PluginStatus GetWidthDots(int32_t& v) override { v = d_->Width; return PluginOk; }
    PluginStatus GetEstimatedSize(int32_t& v) override { v = d_->Estimated; return PluginOk; }
    PluginStatus GetDownloaded(bool& v) override { v = d_->Downloaded; return PluginOk; }
    PluginStatus SetDownloaded(bool v) override { d_->Downloaded = v; return Call("SetDownloaded", Narrow(d_->Name) + "," + (v ? "1" : "0")); }
    PluginStatus GetDataSize(int32_t& v) override { v = d_->DataSize; return PluginOk; }
    // Stored without being recorded, unlike SetDownloaded.
    PluginStatus SetDataSize(int32_t v) override { d_->DataSize = v; return PluginOk; }
    PluginStatus GetID(int32_t& v) override { v = d_->Id; return PluginOk; }
};

class TFont : public TItemBase<IFontItem> {
public:
    using TItemBase::TItemBase;
    PluginStatus GetFontName(std::u16string& v) override { v = d_->FontName; return PluginOk; }
    PluginStatus GetFontSize(int32_t& v) override { v = d_->FontSize; return PluginOk; }
    PluginStatus GetFontStyle(std::u16string& v) override { v = d_->FontStyle; return PluginOk; }
    PluginStatus GetFontFile(std::u16string& v) override { v = d_->FontFile; return PluginOk; }
    PluginStatus GetCharset(int32_t& v) override { v = 0; return PluginOk; }
    // Recorded under a name of its own, because the collection also has a SetTestString; this way
    // the list and the Failing set can tell them apart.
    PluginStatus SetTestString(const std::u16string& t) override { return Call("FontSetTestString", Narrow(t)); }
};

class TPicture : public TItemBase<IPictureItem> {
public:
    using TItemBase::TItemBase;
    // Gives the item's name, but unlike GetName does not record the call.
    PluginStatus GetFileName(std::u16string& v) override { v = d_->Name; return PluginOk; }
};

// Makes a new wrapper on each call, so two wrappers for the same item are different pointers.
// Identity lies in the shared data, which is why edits and deletions go through DataOf. Any kind
// other than picture becomes a font.
TCardItem MakeItem(const std::shared_ptr<TTestItemData>& d)
{
    if (d->Kind == CardItemPicture)
        return std::make_shared<TPicture>(d);
    return std::make_shared<TFont>(d);
}

// The way back from a wrapper to its data. An empty item, or one of a class not defined here,
// gives null, since dynamic_cast yields null for both.
std::shared_ptr<TTestItemData> DataOf(const TCardItem& item)
{
    if (auto* f = dynamic_cast<TFont*>(item.get()))
        return f->d_;
    if (auto* p = dynamic_cast<TPicture*>(item.get()))
        return p->d_;
    return nullptr;
}

class TCollection : public ICardItemCollection {
public:
    PluginStatus GetCount(int32_t& count) override
    {
        // The override lets the count disagree with the list, so that a test can present a plug-in
        // that miscounts.
        count = Script().CountOverridden ? Script().CountOverride : int32_t(Script().Items.size());
        return PluginOk;
    }
    PluginStatus GetItem(int32_t index, TCardItem& item) override
    {
        // Checked against the real list, not the overridden count: with a count of 5 over two
        // items, index 3 is answered with PluginBadArgument.
        if (index < 0 || size_t(index) >= Script().Items.size())
            return PluginBadArgument;
        // An empty entry in the script is handed out as an empty item with a status of success.
        item = Script().Items[size_t(index)] ? MakeItem(Script().Items[size_t(index)]) : nullptr;
        return PluginOk;
    }
    PluginStatus Add(int32_t kind, TCardItem& item, int32_t& index, PluginStatus& status)
    {
        status = PluginOk;
        index = -1;
        // With nothing left to add, the call succeeds but brings no item: the index stays -1 and
        // item is not touched.
        if (Script().ToAdd.empty())
            return PluginOk;
        auto d = std::make_shared<TTestItemData>(Script().ToAdd.front());
        Script().ToAdd.pop_front();
        // The method called decides the kind, whatever the scripted entry says.
        d->Kind = kind;
        Script().Items.push_back(d);
        index = int32_t(Script().Items.size() - 1);
        item = MakeItem(d);
        return PluginOk;
    }
    PluginStatus AddFont(TCardItem& item, int32_t& index, PluginStatus& status) override
    {
        // The call is recorded before the list changes, and the item is added even if the script
        // makes AddFont fail.
        const PluginStatus result = Call("AddFont");
        Add(CardItemFont, item, index, status);
        return result;
    }
    PluginStatus AddPicture(TCardItem& item, const std::u16string& folder, int32_t& index, PluginStatus& status) override
    {
        const PluginStatus result = Call("AddPicture", Narrow(folder));
        Add(CardItemPicture, item, index, status);
        return result;
    }
    PluginStatus Edit(TCardItem& item, PluginStatus& status)
    {
        status = PluginOk;
        // With no edit scripted, the item stays as it is and the status is still success.
        if (Script().EditTo.empty())
            return PluginOk;
        const auto old = DataOf(item);
        auto d = std::make_shared<TTestItemData>(Script().EditTo.front());
        Script().EditTo.pop_front();
        // The new data takes the place of the old in the list, so the index stays the same.
        // Wrappers handed out earlier keep the old data; the caller's item is replaced below.
        for (auto& slot : Script().Items)
            if (slot == old)
                slot = d;
        // An edit cannot turn a font into a picture; the scripted kind counts only if the item had
        // no data.
        d->Kind = old ? old->Kind : d->Kind;
        item = MakeItem(d);
        return PluginOk;
    }
    PluginStatus EditFont(TCardItem& item, PluginStatus& status) override
    {
        const PluginStatus r = Call("EditFont");
        Edit(item, status);
        return r;
    }
    PluginStatus EditPicture(TCardItem& item, PluginStatus& status) override
    {
        const PluginStatus r = Call("EditPicture");
        Edit(item, status);
        return r;
    }
    // The operation name is passed in so that fonts and pictures share the code but are recorded
    // and made to fail separately.
    PluginStatus Delete(const char* operation, const TCardItem& item, bool& ok, PluginStatus& status)
    {
        const auto d = DataOf(item);
        status = PluginOk;
        // An item without data is never deleted and is recorded with an empty argument.
        ok = d && d->DeleteOk;
        // Compares pointers, so another item with the same name stays. The name can still be read
        // afterwards because d holds the data.
        if (ok)
            std::erase(Script().Items, d);
        return Call(operation, d ? Narrow(d->Name) : std::string());
    }
    PluginStatus DeleteFont(const TCardItem& item, bool& ok, PluginStatus& status) override
    {
        return Delete("DeleteFont", item, ok, status);
    }
    PluginStatus DeletePicture(const TCardItem& item, bool& ok, PluginStatus& status) override
    {
        return Delete("DeletePicture", item, ok, status);
    }
    PluginStatus Find(int32_t kind, const std::u16string& name, TCardItem& item, PluginStatus& status)
    {
        status = PluginOk;
        item = nullptr;
        // The first match wins. No match is not an error: the item is empty and the status is
        // success. Searches are not recorded.
        for (const auto& d : Script().Items)
            if (d && d->Kind == kind && d->Name == name) {
                item = MakeItem(d);
                break;
            }
        return PluginOk;
    }
    PluginStatus FindFont(const std::u16string& name, TCardItem& item, PluginStatus& status) override
    {
        return Find(CardItemFont, name, item, status);
    }
    PluginStatus FindPicture(const std::u16string& name, TCardItem& item, PluginStatus& status) override
    {
        return Find(CardItemPicture, name, item, status);
    }
    PluginStatus SetTestString(const std::u16string& text) override { return Call("SetTestString", Narrow(text)); }
};

// The card size, description and slot index are kept in the script; the other texts set here are
// only recorded. A later slot object therefore returns the values set through an earlier one.
class TSlotObject : public ICardSlot {
public:
    PluginStatus SetCardFile(const std::u16string& t) override { return Call("SetCardFile", Narrow(t)); }
    PluginStatus SetInstalledFile(const std::u16string& t) override { return Call("SetInstalledFile", Narrow(t)); }
    PluginStatus GetCardSize(int32_t& v) override { v = Script().CardSize; return Call("GetCardSize"); }
    PluginStatus SetCardSize(int32_t v) override
    {
        Script().CardSize = v;
        return Call("SetCardSize", std::to_string(v));
    }
    PluginStatus SetSlotName(const std::u16string& t) override { return Call("SetSlotName", Narrow(t)); }
    PluginStatus GetDescription(std::u16string& t) override { t = Script().Description; return Call("GetDescription"); }
    PluginStatus SetDescription(const std::u16string& t) override
    {
        Script().Description = t;
        return Call("SetDescription", Narrow(t));
    }
    PluginStatus GetCapacityTracked(bool& v) override { v = Script().CapacityTracked; return PluginOk; }
    PluginStatus SetPluginName(const std::u16string& t) override { return Call("SetPluginName", Narrow(t)); }
    PluginStatus SetPluginInfo(const std::u16string& t) override { return Call("SetPluginInfo", Narrow(t)); }
    PluginStatus SetSlotIndex(int32_t v) override
    {
        Script().SlotIndex = v;
        return Call("SetSlotIndex", std::to_string(v));
    }
};

class TPlugin : public ICardPlugin {
public:
    PluginStatus FormatCard(int32_t slot, bool& ok, PluginStatus& status) override
    {
        ok = Script().FormatOk;
        status = PluginOk;
        return Call("FormatCard", std::to_string(slot));
    }
    PluginStatus GetMemoryUsed(int32_t& bytes, PluginStatus& status) override
    {
        bytes = Script().MemoryUsed;
        status = PluginOk;
        return Call("GetMemoryUsed");
    }
    // One line per item: kind, name, selected, downloaded, estimated, data
    // size; the first line the card size and the description.
    PluginStatus SaveCard(const std::u16string& file, PluginStatus& status) override
    {
        status = PluginOk;
        // Recorded without the file name, unlike LoadCard.
        const PluginStatus result = Call("SaveCard");
        // A scripted failure returns before the file is opened, so an existing card file is not
        // emptied.
        if (!PluginSucceeded(result))
            return result;
        QFile out(QString::fromStdU16String(file));
        if (!out.open(QIODevice::WriteOnly))
            return PluginFailed;
        QTextStream s(&out);
        s << Script().CardSize << '\t' << QString::fromStdU16String(Script().Description) << '\n';
        // Empty entries are left out, so the indexes may shift after loading. Six fields are
        // written per item; the optional ones that LoadCard accepts are not, so they come back
        // empty or 0 after saving and loading.
        for (const auto& d : Script().Items)
            if (d)
                s << d->Kind << '\t' << QString::fromStdU16String(d->Name) << '\t' << int(d->Selected) << '\t'
                  << int(d->Downloaded) << '\t' << d->Estimated << '\t' << d->DataSize << '\n';
        return PluginOk;
    }
    PluginStatus LoadCard(const std::u16string& file, PluginStatus& status) override
    {
        status = PluginOk;
        const PluginStatus result = Call("LoadCard", Narrow(file));
        QFile in(QString::fromStdU16String(file));
        // A file that cannot be opened leaves the script's card as it was, and the result is the
        // one chosen by the script. A scripted failure, on the other hand, does not stop a
        // readable file from being loaded.
        if (!in.open(QIODevice::ReadOnly))
            return result;
        QTextStream s(&in);
        const QStringList head = s.readLine().split(u'\t');
        // value() gives an empty string for a missing field, so an empty file loads as size 0
        // without a description.
        Script().CardSize = head.value(0).toInt();
        Script().Description = head.value(1).toStdU16String();
        // The loaded items replace the old ones instead of being added to them.
        Script().Items.clear();
        while (!s.atEnd()) {
            const QStringList f = s.readLine().split(u'\t');
            // Lines with fewer than six fields are skipped, because the fields below are read by
            // index without a further check.
            if (f.size() < 6)
                continue;
            auto d = std::make_shared<TTestItemData>();
            d->Kind = f[0].toInt();
            d->Name = f[1].toStdU16String();
            d->Selected = f[2] == QStringLiteral("1");
            d->Downloaded = f[3] == QStringLiteral("1");
            d->Estimated = f[4].toInt();
            d->DataSize = f[5].toInt();
            // Optional: what BuildDownloadStream writes or fails with.
            d->Stream = f.value(6).toStdString();
            d->BuildResult = f.value(7).toInt();
            d->ErrorId = f.value(8).toInt();
            d->ErrorMessage = f.value(9).toStdU16String();
            d->DetailedErrorMessage = f.value(10).toStdU16String();
            Script().Items.push_back(d);
        }
        return result;
    }
    PluginStatus GetItems(std::shared_ptr<ICardItemCollection>& items, PluginStatus& status) override
    {
        // A new object each time, but they all work on the same list in the script.
        items = std::make_shared<TCollection>();
        status = PluginOk;
        return Call("GetItems");
    }
    PluginStatus SetPrinter(const std::u16string& printer) override { return Call("SetPrinter", Narrow(printer)); }
    PluginStatus GetSupportsFonts(bool& v) override { v = Script().SupportsFonts; return PluginOk; }
    PluginStatus GetSupportsPictures(bool& v) override { v = Script().SupportsPictures; return PluginOk; }
    PluginStatus GetFontRemoveSupported(bool& v) override { v = Script().FontRemoveSupported; return PluginOk; }
    PluginStatus GetPictureRemoveSupported(bool& v) override { v = Script().PictureRemoveSupported; return PluginOk; }
    PluginStatus GetStatusPrintSupported(bool& v) override { v = Script().StatusPrintSupported; return PluginOk; }
    PluginStatus GetMaxFonts(int32_t& v) override { v = Script().MaxFonts; return PluginOk; }
    PluginStatus GetMaxPictures(int32_t& v) override { v = Script().MaxPictures; return PluginOk; }
    PluginStatus AssignCardFile(int32_t slot, const std::u16string& file, std::u16string& installed, bool& ok,
                                PluginStatus& status) override
    {
        ok = Script().AssignOk;
        // A refusal also clears the name, so a text left over from the caller is not taken for an
        // installed file.
        installed = ok ? Script().InstalledFile : std::u16string();
        status = PluginOk;
        return Call("AssignCardFile", std::to_string(slot) + "," + Narrow(file));
    }
    PluginStatus GetVersion(std::u16string& v) override { v = Script().Version; return PluginOk; }
    PluginStatus StatusPrint(int32_t slot, bool& ok, PluginStatus& status) override
    {
        ok = Script().StatusPrintOk;
        status = PluginOk;
        return Call("StatusPrint", std::to_string(slot));
    }
    PluginStatus GetSlot(std::shared_ptr<ICardSlot>& slot) override
    {
        slot = std::make_shared<TSlotObject>();
        // Asks the Failing set directly, so the request can fail but is not recorded. The slot
        // object is handed out in both cases.
        return Script().Failing.count("GetSlot") ? PluginFailed : PluginOk;
    }
    PluginStatus GetFormatSupported(bool& v) override { v = Script().FormatSupported; return PluginOk; }
    PluginStatus GetFirmwareSupported(bool& v) override { v = Script().FirmwareSupported; return PluginOk; }
    // The last argument is ignored and does not appear in the record.
    PluginStatus Initialize(int32_t reserved, int32_t language, const std::u16string& help, intptr_t) override
    {
        return Call("Initialize", std::to_string(reserved) + "," + std::to_string(language) + "," + Narrow(help));
    }
    PluginStatus GetCardSizeSupported(bool& v) override { v = Script().CardSizeSupported; return PluginOk; }
};

} // namespace

// Gives the test the very object the plug-in works on, so scripts can be changed between calls. It
// is a static of this library: the caller must not delete it, nor use it after the library is
// unloaded. C linkage and default visibility keep the name findable by a plain symbol lookup.
extern "C" __attribute__((visibility("default"))) TTestPluginScript* KavexTestCardPluginScript()
{
    return &Script();
}

extern "C" __attribute__((visibility("default"))) ICardPlugin* KavexCreateCardPlugin(int32_t apiVersion,
                                                                                    const char* classId)
{
    // Recorded before any refusal, so a test can see which version and class were asked for even
    // when no plug-in is made. A null class is recorded as empty text, since a std::string cannot
    // be built from null.
    Script().Calls.push_back("Create(" + std::to_string(apiVersion) + "," + std::string(classId ? classId : "") + ")");
    if (Script().FactoryThrows)
        throw std::runtime_error("factory failure");
    // Null stands for a refusal, either scripted or because the version is not exactly the one
    // this plug-in was built with.
    if (Script().FactoryRefuses || apiVersion != CardPluginApiVersion)
        return nullptr;
    // Nothing here keeps the pointer, so releasing the object is up to the caller.
    return new TPlugin;
}
