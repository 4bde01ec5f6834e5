/*
 * Answers the stock manager's automation calls. Invoke picks the member by its identifier, checks
 * the kind of call and the arguments, and passes the work to the private methods. Stocks are read
 * from TStockStore anew for each call that needs them, so a server keeps only its last error
 * between calls. A malformed call throws a TXAuto; a failure in the work itself goes through Fail
 * and is answered with a number or "*ERROR*", and members 9 and 203 then give its id and text.
 * Only CheckStock changes a stock. The window function is shared by all servers.
 */
#include "components/stockman/StockManagerServer.h"

#include "components/stockman/StockDatabase.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/MessageBox.h"

#include <QGuiApplication>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// 64 MiB, the limit for a companion file copied to the caller.
constexpr size_t MaxCompanionSize = 64u << 20;

std::string Ansi(const TAutoValue& v)
{
    return WideToAnsi(v.AsBStr());
}

// Windows and message boxes only where a display is.
bool HasDisplay()
{
    // A widget window needs a QApplication, and a QGuiApplication is not enough. inherits asks by
    // class name, so the widgets header is not needed here.
    if (!QGuiApplication::instance() || !QCoreApplication::instance()->inherits("QApplication"))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// What shows the stocks in a window: the windows install it.
TStockManagerWindow& Window()
{
    static TStockManagerWindow window;
    return window;
}

// Puts each name in quotes with a comma after it, the last one included, and doubles quotes inside
// a name: the names A and 4"x6 give "A","4""x6",. No names give an empty text.
std::string ListText(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        out += '"';
        for (char c : name) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += "\",";
    }
    return out;
}

class TStockManagerServer : public TAutoObject {
public:
    TStockManagerServer(std::string folder, std::string seed) : Store(std::move(folder), std::move(seed)) {}

    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        // Runs first in each case, as the cases index args without looking at its size.
        const auto want = [&](size_t n, int k) {
            if (kind != k)
                throw TXAuto(DISP_E_MEMBERNOTFOUND, "Stock manager member " + std::to_string(dispid) +
                                                        " called as another kind");
            if (args.size() != n)
                throw TXAuto(DISP_E_BADPARAMCOUNT, "Stock manager member " + std::to_string(dispid) + " takes " +
                                                       std::to_string(n) + " arguments");
        };
        // Answers the caller's own variable, so that setting its bstr hands the text back. It is
        // called before the work starts, so a wrong argument throws before a file is read or
        // written.
        const auto byRef = [&](size_t i) -> TAutoValue& {
            if (!args[i]->byRef || args[i]->type != TAutoValue::BStr)
                throw TXAuto(DISP_E_TYPEMISMATCH, "Stock manager member " + std::to_string(dispid) +
                                                      " needs a text by reference");
            return *args[i];
        };
        switch (dispid) {
        case 2:
            want(2, DISPATCH_METHOD);
            return TAutoValue::FromI4(ShowManager(args[0]->AsI4()));
        case 3: {
            want(1, DISPATCH_METHOD);
            TAutoValue& out = byRef(0);
            TStockDatabase db;
            if (!Load(db))
                return TAutoValue::FromI4(-1);
            out.bstr = AnsiToWide(ListText(db.Categories()));
            return TAutoValue::FromI4(0);
        }
        case 4: {
            want(2, DISPATCH_METHOD);
            const std::string category = Ansi(*args[0]);
            TAutoValue& out = byRef(1);
            TStockDatabase db;
            if (!Load(db))
                return TAutoValue::FromI4(-1);
            std::vector<std::string> names;
            for (const TStockRecord& s : db.Stocks)
                if (s.Category == category)
                    names.push_back(s.Name);
            // A category exists only through its stocks, so no names means the category is
            // unknown; the caller's text is then left alone.
            if (names.empty())
                return Fail(StockMessageUnknownStock, "There is no stock category \"" + category + "\".", -1);
            out.bstr = AnsiToWide(ListText(names));
            return TAutoValue::FromI4(0);
        }
        case 5: {
            want(5, DISPATCH_METHOD);
            TStockDatabase db;
            return TAutoValue::FromI4(Load(db) ? 0 : -1);
        }
        case 7:
            want(3, DISPATCH_METHOD);
            return TAutoValue::FromI4(CheckStock(Ansi(*args[0]), Ansi(*args[1]), args[2]->AsI4()));
        case 8:
            want(3, DISPATCH_METHOD);
            ShowNotice(Ansi(*args[1]), Ansi(*args[2]));
            return TAutoValue::FromI4(0);
        case 9:
            want(0, DISPATCH_PROPERTYGET);
            return TAutoValue::FromI4(LastErrorId);
        case 201: {
            want(5, DISPATCH_METHOD);
            TAutoValue& out = byRef(4);
            // On failure the text is "*ERROR*", as this member has no number to answer with.
            out.bstr = AnsiToWide(GetStockSettings(Ansi(*args[0]), Ansi(*args[1]), Ansi(*args[2]), Ansi(*args[3])));
            return TAutoValue();
        }
        case 203:
            want(1, DISPATCH_METHOD);
            byRef(0).bstr = AnsiToWide(LastErrorText);
            return TAutoValue();
        default:
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "The stock manager has no member " + std::to_string(dispid));
        }
    }

private:
    // Records the error and wraps the answer, so a case can return the call directly; callers that
    // answer in another form ignore the result. No successful call resets the error, so it is the
    // latest failure, not the state of the latest call.
    TAutoValue Fail(int id, const std::string& text, int32_t answer)
    {
        LastErrorId = id;
        LastErrorText = text;
        return TAutoValue::FromI4(answer);
    }

    // Any failure to load is recorded under the one id for a damaged database, whether it was in
    // seeding, reading or parsing; the text tells which.
    bool Load(TStockDatabase& db)
    {
        std::string error;
        if (Store.Load(db, error))
            return true;
        Fail(StockMessageDatabaseDamaged, error, 0);
        return false;
    }

    // Builds the definition text the caller gets: the stock's lines, each ended with CR LF, then a
    // "DevMode" and a "BgPic" line for the files copied. A copy that fails gives "*ERROR*" in
    // place of the text.
    std::string GetStockSettings(const std::string& category, const std::string& name, const std::string& devMode,
                                 const std::string& picture)
    {
        TStockDatabase db;
        if (!Load(db))
            return "*ERROR*";
        const TStockRecord* stock = db.Find(category, name);
        if (!stock) {
            Fail(StockMessageUnknownStock, "There is no stock \"" + name + "\" in the category \"" + category + "\".",
                 0);
            return "*ERROR*";
        }
        std::string text;
        for (const std::string& line : stock->Lines) {
            // The companion keys are the server's to write.
            const std::string key = line.substr(0, line.find('='));
            if (key == "DevMode" || key == "BgPic")
                continue;
            text += line + "\r\n";
        }
        // Companion files only into files the caller named.
        const auto companion = [&](const std::string& file, const std::string& target, const char* key) -> bool {
            // A stock without the file, or a caller that named no place for it, is no error:
            // nothing is copied and no line is added.
            if (file.empty() || target.empty())
                return true;
            std::string bytes, error;
            if (!ReadWholeFile(Store.Folder() + "/" + file, &bytes, &error, MaxCompanionSize) ||
                !AtomicWriteFile(ToNativePath(target), bytes, &error)) {
                Fail(StockMessageDatabaseNotWritten, "The file of the stock \"" + name + "\" was not copied: " + error,
                     0);
                return false;
            }
            // The caller gets the path back in the form it gave, not the native form used for
            // writing.
            text += std::string(key) + "=" + target + "\r\n";
            return true;
        };
        if (!companion(stock->DevModeFile, devMode, "DevMode") || !companion(stock->PictureFile, picture, "BgPic"))
            return "*ERROR*";
        return text;
    }

    // Adds the printed labels to the stock's count and answers 1 when a notice is due. 0 means
    // none is due or the call failed; the last error holds the reason for a failure.
    int32_t CheckStock(const std::string& category, const std::string& name, int32_t printed)
    {
        if (printed < 0) {
            Fail(StockMessageBadRequest, "A negative number of printed labels.", 0);
            return 0;
        }
        bool due = false, found = false;
        std::string error;
        // The change runs inside Update, under the store's lock, so the count it adds to is the
        // one on disk. It may not call Store again, which would wait for that same lock.
        const bool written = Store.Update(
            [&](TStockDatabase& db) {
                TStockRecord* stock = db.Find(category, name);
                if (!stock)
                    return false;
                found = true;
                const int64_t before = stock->Printed;
                // Added in 64 bits, so the sum cannot overflow, then capped at the highest count
                // ParseStockDatabase accepts.
                stock->Printed = std::min<int64_t>(before + printed, 0x7fffffff);
                if (stock->NoticeEvery > 0)
                    due = before / stock->NoticeEvery != stock->Printed / stock->NoticeEvery;
                return true;
            },
            error);
        if (!written) {
            Fail(StockMessageDatabaseNotWritten, error, 0);
            return 0;
        }
        // Update also answers true when the stock is missing, since nothing had to be written, so
        // found tells the two apart.
        if (!found)
            Fail(StockMessageUnknownStock, "There is no stock \"" + name + "\" in the category \"" + category + "\".", 0);
        return due ? 1 : 0;
    }

    void ShowNotice(const std::string& category, const std::string& name)
    {
        if (!HasDisplay())
            return;
        const std::string text =
            "The labels of the stock \"" + name + "\" (" + category + ") have reached their count. Check the stock.";
        MessageBox(nullptr, text.c_str(), "Stock Manager", MB_OK | MB_ICONINFORMATION);
    }

    // Loads before asking for a display, so a database that cannot be read is answered with -1
    // even where no window can be shown. Without a display or an installed window the answer is 0.
    int32_t ShowManager(int32_t)
    {
        TStockDatabase db;
        if (!Load(db))
            return -1;
        if (!HasDisplay())
            return 0;
        if (const TStockManagerWindow& window = Window())
            window(db);
        return 0;
    }

    TStockStore Store;
    int32_t LastErrorId = 0;
    std::string LastErrorText;
};

} // namespace

void RegisterStockManagerServer(const std::string& folder, const std::string& seedFolder)
{
    // The folders are copied into the factory, and an empty one is looked up when the factory
    // runs, not at registration. Each run makes a new server with a last error of its own.
    RegisterAutoClass(StockManagerServerProgId, [folder, seedFolder] {
        const std::string where = folder.empty() ? SharedFolder() + "/Stocks" : folder;
        const std::string seed = seedFolder.empty() ? ProgramFolder() + "/stocks" : seedFolder;
        return std::make_shared<TStockManagerServer>(where, seed);
    });
}

void UnregisterStockManagerServer()
{
    UnregisterAutoClass(StockManagerServerProgId);
}

void SetStockManagerWindow(TStockManagerWindow window)
{
    Window() = std::move(window);
}
