/*
 * Reads, writes and describes the stock database. Text becomes records in ParseStockDatabase and
 * goes back through WriteStockDatabase; TStockStore puts files, seeding and locking around the
 * two. Load seeds a missing database and then reads it without a lock, while UpdateWith reads
 * again under the lock, lets the caller change the records and writes the whole text anew. Since
 * only the parsed fields are written, comments and blank lines added by hand do not outlive a
 * change. StockSummary works on one record and touches no file.
 */
#include "components/stockman/StockDatabase.h"
#include <cstdlib>
#include <cstdio>
#include <map>

#include "platform/win/files/AtomicFile.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// 16 MiB, the read limit for the database and also for each companion file copied while seeding.
constexpr size_t MaxDatabaseSize = 16u << 20;
// The same ceiling that the server's CheckStock caps Printed at; a larger count in the file would
// make it unreadable here.
constexpr int64_t MaxCount = 0x7fffffff;

// The whole text must be a number: "12a" stops before the end and is refused, and so is "".
// from_chars reads a minus sign, hence the test against zero.
bool ReadCount(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0 && value <= MaxCount;
}

// A lock file beside the database, held while the database is read for a
// change and written.
class TStoreLock {
public:
    // Waits until another holder lets go; only a failed open or flock leaves the lock not held.
    // The lock is on a file of its own because a write renames a new file over the database, and a
    // lock on the replaced file would no longer keep anyone out. O_CLOEXEC keeps a started program
    // from inheriting the descriptor and with it the lock.
    explicit TStoreLock(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TStoreLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

std::vector<std::string> TStockDatabase::Categories() const
{
    std::vector<std::string> out;
    for (const TStockRecord& s : Stocks) {
        bool seen = false;
        for (const std::string& c : out)
            seen = seen || c == s.Category;
        if (!seen)
            out.push_back(s.Category);
    }
    return out;
}

// The pointer leads into Stocks and is good only until stocks are added or removed. Null when
// there is no such stock; upper and lower case count as different.
const TStockRecord* TStockDatabase::Find(const std::string& category, const std::string& name) const
{
    for (const TStockRecord& s : Stocks)
        if (s.Category == category && s.Name == name)
            return &s;
    return nullptr;
}

TStockRecord* TStockDatabase::Find(const std::string& category, const std::string& name)
{
    return const_cast<TStockRecord*>(static_cast<const TStockDatabase*>(this)->Find(category, name));
}

// Separators of both systems and the drive colon are refused, so joining the name to a folder
// stays inside that folder. The longest name has 199 bytes.
bool IsPlainStockFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.size() < 200;
}

// Goes line by line, filling the last record of db. A stock is checked as a whole only when the
// next "[Stock]" or the end of the text closes it, so its keys may come in any order. On failure
// db is empty, never half filled.
bool ParseStockDatabase(const std::string& text, TStockDatabase& db, std::string& error)
{
    db.Stocks.clear();
    size_t pos = 0;
    int lineNumber = 0;
    const auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        db.Stocks.clear();
        return false;
    };
    // Checks the stock just closed. Comparing only the last one with those before it is enough, as
    // each earlier stock went through the same check when it was closed. No stock at all is fine:
    // that is the state at the first "[Stock]" and in an empty database.
    const auto finish = [&]() -> bool {
        if (db.Stocks.empty())
            return true;
        const TStockRecord& last = db.Stocks.back();
        if (last.Category.empty() || last.Name.empty())
            return false;
        for (size_t i = 0; i + 1 < db.Stocks.size(); ++i)
            if (db.Stocks[i].Category == last.Category && db.Stocks[i].Name == last.Name)
                return false;
        return true;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // With no line feed at the end, this goes one past the size and ends the loop.
        pos = end + 1;
        ++lineNumber;
        // Accepts lines that end in CR LF; a carriage return elsewhere in the line is refused
        // below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos)
            return fail("a control character in the line");
        if (line == "[Stock]") {
            if (!finish())
                return fail("the stock before has no category or name, or another stock has the same");
            db.Stocks.emplace_back();
            continue;
        }
        // Splits at the first "=", so the value may hold more of them: "Key=Author=Ann" gives the
        // key "Key" and the value "Author=Ann".
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("not a key and value");
        if (db.Stocks.empty())
            return fail("a value outside a stock");
        TStockRecord& s = db.Stocks.back();
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // A repeated key replaces the earlier value, except "Key", whose lines add up in their
        // order.
        if (key == "Category")
            s.Category = value;
        else if (key == "Name")
            s.Name = value;
        else if (key == "DevModeFile" || key == "PictureFile") {
            if (!value.empty() && !IsPlainStockFileName(value))
                return fail("the file name \"" + value + "\" names another folder");
            (key == "DevModeFile" ? s.DevModeFile : s.PictureFile) = value;
        } else if (key == "Printed" || key == "NoticeEvery") {
            if (!ReadCount(value, key == "Printed" ? s.Printed : s.NoticeEvery))
                return fail("\"" + value + "\" is not a count");
        } else if (key == "Key") {
            // The search for "=" comes first and also proves the value is not empty before
            // value[0] is read.
            if (value.find('=') == std::string::npos || value[0] == '[')
                return fail("a definition line without a key");
            s.Lines.push_back(value);
        } else {
            // Refused rather than skipped, as WriteStockDatabase could not write the key back and
            // the next change would drop it.
            return fail("unknown key \"" + key + "\"");
        }
    }
    // An error in the last stock is reported one line after the last line read.
    ++lineNumber;
    if (!finish())
        return fail("the last stock has no category or name, or another stock has the same");
    return true;
}

// Nothing is escaped: a line break inside a field would start a new line and change the meaning of
// the text. Records from ParseStockDatabase hold none. Empty file names are left out, and reading
// gives them back as empty.
std::string WriteStockDatabase(const TStockDatabase& db)
{
    std::string out = "; KavexDesigner stock database\n";
    for (const TStockRecord& s : db.Stocks) {
        out += "\n[Stock]\nCategory=" + s.Category + "\nName=" + s.Name + "\n";
        if (!s.DevModeFile.empty())
            out += "DevModeFile=" + s.DevModeFile + "\n";
        if (!s.PictureFile.empty())
            out += "PictureFile=" + s.PictureFile + "\n";
        out += "Printed=" + std::to_string(s.Printed) + "\nNoticeEvery=" + std::to_string(s.NoticeEvery) + "\n";
        for (const std::string& line : s.Lines)
            out += "Key=" + line + "\n";
    }
    return out;
}

TStockStore::TStockStore(std::string folder, std::string seedFolder)
    : FolderPath(std::move(folder)), SeedFolder(std::move(seedFolder))
{
}

// Called by Load when the database is missing. Without a seed folder, or when its database cannot
// be read, a database with no stocks is written; a seed database that reads but does not parse
// fails with nothing written.
bool TStockStore::Seed(std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(FolderPath, ec);
    if (ec) {
        error = "cannot make the folder " + FolderPath + ": " + ec.message();
        return false;
    }
    std::string text;
    TStockDatabase db;
    if (!SeedFolder.empty() && ReadWholeFile(SeedFolder + "/Stocks.db", &text, nullptr, MaxDatabaseSize)) {
        std::string why;
        if (!ParseStockDatabase(text, db, why)) {
            error = "the standard stocks are damaged (" + why + ")";
            return false;
        }
        // The companion files of the standard stocks come along.
        for (const TStockRecord& s : db.Stocks)
            for (const std::string* file : {&s.DevModeFile, &s.PictureFile}) {
                if (file->empty())
                    continue;
                std::string bytes;
                if (ReadWholeFile(SeedFolder + "/" + *file, &bytes, nullptr, MaxDatabaseSize))
                    AtomicWriteFile(FolderPath + "/" + *file, bytes, nullptr);
            }
    }
    // Written last: once Stocks.db exists, Load no longer seeds, so the companion files have to be
    // handled before it.
    return AtomicWriteFile(DatabasePath(), WriteStockDatabase(db), &error);
}

bool TStockStore::Load(TStockDatabase& db, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::exists(DatabasePath(), ec)) {
        // The lock file lives in this folder, so the folder must exist before the lock is opened.
        std::filesystem::create_directories(FolderPath, ec);
        TStoreLock held(FolderPath + "/Stocks.lock");
        // Asked again because another program may have seeded while this one waited for the lock.
        // Seeding twice would write the standard stocks over any counts saved since.
        if (!std::filesystem::exists(DatabasePath(), ec) && !Seed(error))
            return false;
    }
    return ReadDatabase(db, error);
}

bool TStockStore::ReadDatabase(TStockDatabase& db, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(DatabasePath(), &text, &error, MaxDatabaseSize))
        return false;
    std::string why;
    if (!ParseStockDatabase(text, db, why)) {
        error = "the stock database " + DatabasePath() + " is damaged (" + why + ")";
        return false;
    }
    return true;
}

// Load runs before the lock is taken because it takes the same lock when it seeds; a second flock
// through another descriptor would wait for the first without end. The lock is then held until the
// function returns, past the write.
bool TStockStore::UpdateWith(const std::function<bool(TStockDatabase&)>& change, std::string& error)
{
    TStockDatabase db;
    if (!Load(db, error))
        return false;
    TStoreLock lock(FolderPath + "/Stocks.lock");
    if (!lock.Held()) {
        error = "the stock database is locked";
        return false;
    }
    // Read again under the lock: another writer may have changed it.
    if (!ReadDatabase(db, error))
        return false;
    // Nothing to write counts as success, so a caller that needs to know whether its change was
    // made must note that itself.
    if (!change(db))
        return true;
    return AtomicWriteFile(DatabasePath(), WriteStockDatabase(db), &error);
}

std::string StockSummary(const TStockRecord& stock)
{
    std::map<std::string, std::string> keys;
    // Splits at the first "="; of two lines with the same key the later one counts.
    for (const std::string& line : stock.Lines) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    const auto value = [&keys](const std::string& key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    // The definition's own unit: UnitType 0 cm, 1 inches, 2 dots, 3 mm;
    // without unit values, the hundredths of a millimetre as millimetres.
    static const char* const unitNames[] = {"cm", "in", "dots", "mm"};
    const std::string unitType = value("UnitType");
    // "1" gives index 1, inches. A missing, longer or unknown unit, such as "" or "12", falls back
    // to 3, mm.
    const int unit = unitType.size() == 1 && unitType[0] >= '0' && unitType[0] <= '3' ? unitType[0] - '0' : 3;
    // A length with its unit: the unit value, or the hundredths of a
    // millimetre in millimetres.
    const auto length = [&](const std::string& axis) -> std::string {
        // For the axis "GapX" this looks up "UGapX" first. Without it, a "GapX" of 1050 is divided
        // by 100 and reads "10.5 mm"; with neither, the length is empty.
        if (const std::string v = value("U" + axis); !v.empty())
            return v + " " + unitNames[unit];
        const std::string hundredths = value(axis);
        if (hundredths.empty())
            return {};
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g mm", std::atof(hundredths.c_str()) / 100.0);
        return buffer;
    };
    const auto pair = [&](const std::string& x, const std::string& y) {
        std::string a = length(x), b = length(y);
        if (a.empty() || b.empty())
            return std::string();
        // "100 mm x 150 mm" reads as "100 x 150 mm" when both have one unit.
        const size_t blank = a.rfind(' ');
        // Compares the tail of b with the unit of a, blank included: for "100 mm" and "150 mm"
        // blank is 3, both tails are " mm", and a is cut to "100". "4 in" and "150 mm" keep both
        // units.
        if (blank != std::string::npos && b.size() > a.size() - blank &&
            b.compare(b.size() - (a.size() - blank), a.size() - blank, a, blank) == 0)
            a.erase(blank);
        return a + " x " + b;
    };
    std::string out;
    if (const std::string d = value("Description"); !d.empty())
        out += d + "\n";
    if (const std::string paper = pair("PaperSizeX", "PaperSizeY"); !paper.empty())
        out += "Paper: " + paper + (value("Sheets") == "1" ? ", sheets" : value("Sheets") == "0" ? ", a roll" : "") +
               "\n";
    if (const std::string labels = pair("LabelSizeX", "LabelSizeY"); !labels.empty()) {
        out += "Labels: " + labels;
        const std::string across = value("WEBX"), down = value("WEBY");
        if (!across.empty() && !down.empty())
            out += ", " + across + " across, " + down + " down";
        out += "\n";
    }
    const std::string gapX = length("GapX"), gapY = length("GapY");
    // One gap is enough for the line; the other then reads 0. A GapX of 300 alone gives "Gaps: 3
    // mm across, 0 down".
    if (!gapX.empty() || !gapY.empty())
        out += "Gaps: " + (gapX.empty() ? std::string("0") : gapX) + " across, " +
               (gapY.empty() ? std::string("0") : gapY) + " down\n";
    if (const std::string a = value("Author"); !a.empty())
        out += "Author: " + a + "\n";
    out += "Printed: " + std::to_string(stock.Printed) + " labels";
    if (stock.NoticeEvery > 0)
        out += ", a notice every " + std::to_string(stock.NoticeEvery);
    out += "\n";
    return out;
}
