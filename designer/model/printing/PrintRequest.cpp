/*
 * Turns the raw parts of a print request into checked values and does the file work of an append
 * print. The functions share no data; a failure comes back as false or an empty name, the file and
 * target functions adding a reason if the caller gave a string for it. An append runs in a fixed
 * order: the target is read, then tested for writing, the job prints into a temporary file, and
 * that file is joined to the target last.
 */
#include "designer/model/printing/PrintRequest.h"

#include "designer/model/variables/DelimitedField.h"
#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

std::string Upper(std::string text)
{
    // toupper is undefined for negative values, which plain char can give for bytes above 127,
    // hence the cast.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

bool ReadOutputSpec(const char* spec, TOutputSpec& out, std::string* error)
{
    out = TOutputSpec();
    if (!spec || !*spec)
        return true;
    const std::string line(spec);
    // Quotes must pair up: "a,b" in quotes counts two and passes, while a lone opening quote
    // counts one and is refused.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0) {
        SetError(error, "a quotation mark is not closed");
        return false;
    }
    // A line break would end the field list early: the target is one line.
    if (line.find_first_of("\r\n") != std::string::npos) {
        SetError(error, "the output target holds a line break");
        return false;
    }
    // A file made by the print: its name as written. A backslash is a
    // character of a Linux name, never a separator: "o\ut.prn" is one file
    // in the current folder, whatever "o/ut.prn" holds.
    out.Target = GetDelimitedField(line, 1, '"', ',');
    // The target is field 1, so options start at field 2. An empty field ends the list: in
    // out.prn,,APPEND the third field is not reached and Append stays false.
    for (int n = 2; n < 4096; ++n) {
        const std::string field = GetDelimitedField(line, n, '"', ',');
        if (field.empty())
            break;
        if (Upper(Trim(field)) == "APPEND")
            out.Append = true;
    }
    if (out.Append && Trim(out.Target).empty()) {
        SetError(error, "APPEND names no file");
        return false;
    }
    return true;
}

bool CanAppendTo(const std::string& target, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(target);
    // A name ending in a colon, such as LPT1:, is taken for a port, and a port has no old content
    // to append to.
    if (target.empty() || target.back() == ':') {
        SetError(error, "\"" + target + "\" is not a file");
        return false;
    }
    if (fs::exists(path, ec)) {
        if (!fs::is_regular_file(path, ec)) {
            SetError(error, "\"" + target + "\" is not a file");
            return false;
        }
        if (access(path.c_str(), W_OK) != 0) {
            SetError(error, "\"" + target + "\" cannot be written");
            return false;
        }
    }
    // A bare name such as out.prn has no parent path, so the current folder is tested. The folder
    // must be writable even when the target exists, because AppendPrintFile makes a new file there
    // and renames it over the target.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::current_path(ec);
    if (!fs::is_directory(folder, ec) || access(folder.c_str(), W_OK) != 0) {
        SetError(error, "the folder of \"" + target + "\" cannot be written");
        return false;
    }
    return true;
}

bool AppendPrintFile(const std::string& from, const std::string& target, std::string* error)
{
    namespace fs = std::filesystem;
    // Opened before anything is created, so a missing job file leaves nothing to remove.
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        SetError(error, "the job's print file cannot be read");
        return false;
    }
    // What a process that no longer runs left beside the target goes
    // first; the new file leaves the list of temporaries once it has its
    // name or is removed.
    RemoveLeftTemporariesBeside(target);
    const std::string temp = TemporaryNameBeside(target);
    KeepTemporary(temp);
    // Runs on every return below, after the temporary file has been renamed or its removal tried.
    // It holds a reference, so temp must be declared before it.
    struct TForget {
        const std::string& path;
        ~TForget() { ForgetTemporary(path); }
    } forget{temp};
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            SetError(error, "\"" + temp + "\" cannot be written");
            return false;
        }
        char block[1024];
        std::error_code ec;
        // A missing target is no error: the result then holds the new data alone.
        if (fs::exists(target, ec)) {
            std::ifstream old(target, std::ios::binary);
            if (!old) {
                out.close();
                fs::remove(temp, ec);
                SetError(error, "\"" + target + "\" cannot be read");
                return false;
            }
            // The last, short read fails but still delivers bytes, so gcount decides. A file of
            // 2500 bytes comes as 1024, 1024 and 452 bytes, and the next read gives 0 and ends the
            // loop.
            while (old.read(block, sizeof block) || old.gcount() > 0)
                out.write(block, old.gcount());
        }
        while (in.read(block, sizeof block) || in.gcount() > 0)
            out.write(block, in.gcount());
        // Pushes buffered bytes out now, so that a full disk shows in the test below and not after
        // the target has been replaced.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            SetError(error, "\"" + temp + "\" could not be written whole");
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        SetError(error, "\"" + target + "\" cannot be replaced");
        return false;
    }
    return true;
}

std::string MakePrintTempFile()
{
    const std::string name = CreateTempFileIn(TempFolder(), "prn");
    if (name.empty())
        return {};
    // Removed by its job, or on SIGTERM and SIGINT.
    KeepTemporary(name);
    return name;
}

TPrintRequestKeys ReadPrintRequestKeys(const std::string& text)
{
    TPrintRequestKeys keys;
    bool seenRecall = false, seenStore = false, seenNormal = false, seenRfid = false, seenPure = false;
    size_t at = 0;
    // At the very end of the text one empty line is read, which has no equals sign and is skipped;
    // the next position lies past the size and ends the loop. The pair \r\n likewise yields an
    // empty line between two keys.
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Only the first equals sign splits the line, so a value may hold more of them.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Upper(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        const bool yes = Upper(value) == "YES";
        // The first line of a key holds, as in a profile section.
        if (key == "RECALLPRINTING" && !seenRecall) {
            seenRecall = true;
            keys.RecallPrinting = yes;
        } else if (key == "STORELOCATION" && !seenStore) {
            seenStore = true;
            keys.StoreLocation = value;
        } else if (key == "NORMALPRINTING" && !seenNormal) {
            seenNormal = true;
            keys.NormalPrinting = yes;
        } else if (key == "WRITERFID" && !seenRfid) {
            seenRfid = true;
            // Reversed against the other switches: anything but NO leaves it on, matching its
            // default of true.
            keys.WriteRFID = Upper(value) != "NO";
        } else if (key == "PUREPRINT" && !seenPure) {
            seenPure = true;
            keys.PurePrint = yes;
        }
    }
    return keys;
}

bool MultiplyQuantity(int32_t quantity, int32_t copies, int32_t& result)
{
    // Quantities below 1 pass through unmultiplied.
    if (copies < 2 || quantity < 1) {
        result = quantity;
        return true;
    }
    // The product is formed in 64 bits: 100000 x 30000 gives 3000000000, above INT32_MAX, so the
    // answer is false and result stays as it was. Since quantity is a copy, a caller may pass the
    // same variable as result.
    const int64_t product = int64_t(quantity) * copies;
    if (product > INT32_MAX)
        return false;
    result = int32_t(product);
    return true;
}
