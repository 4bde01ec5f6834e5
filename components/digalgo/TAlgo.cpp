/*
 * Computes check characters for label texts with twelve built-in algorithms and the
 * weighted-modulus algorithms that users define. Calc looks the number up in the constant table
 * first and then among the user algorithms, and both routes end in the same copy to the caller's
 * buffer. Setup must run before user algorithms can be found or stored, since it sets the folder
 * the file path is built from. Adding, changing and deleting each prepare a copy of the user list,
 * hand it to Store, and replace the list in memory only once the file is written. A stamp of the
 * file, taken at each read and write, lets Store notice a change made by another program.
 */
#include "components/digalgo/TAlgo.h"

#include "platform/util/TextUtil.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// Each algorithm writes its check characters into check (room for two) and
// answers a TAlgo::Result.
using Compute = int (*)(std::string_view data, char* check);

// An empty text passes as all digits. The computing functions rely on Calc having refused empty
// data before it calls them.
bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Valid for 0 to 9 only; callers must deal with 10 themselves, as Mod11Weighted does with its 'X'.
char Digit(int v) { return char('0' + v); }

// Weights 3, 1, 3 ... from the right.
int Gs1(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    int sum = 0;
    int weight = 3;
    for (size_t i = d.size(); i-- > 0;) {
        sum += (d[i] - '0') * weight;
        // Switches between 3 and 1, since 4 - 3 = 1 and 4 - 1 = 3. For "629" the sum is 9x3 + 2x1
        // + 6x3 = 47, so the check digit is 10 - 7 = 3.
        weight = 4 - weight;
    }
    // The outer modulus turns the 10 that comes from a sum ending in 0 into 0, which keeps the
    // result a single digit.
    check[0] = Digit((10 - sum % 10) % 10);
    return TAlgo::Ok;
}

int Luhn(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    int sum = 0;
    bool doubled = true; // the digit next to the check digit is doubled
    for (size_t i = d.size(); i-- > 0;) {
        int v = d[i] - '0';
        if (doubled) {
            v *= 2;
            // Subtracting 9 from a two-digit double equals adding its digits: 8 doubled is 16,
            // which gives 7 = 1 + 6. For "18" the sum is 7 + 1 = 8 and the check digit 2.
            if (v > 9)
                v -= 9;
        }
        sum += v;
        doubled = !doubled;
    }
    check[0] = Digit((10 - sum % 10) % 10);
    return TAlgo::Ok;
}

// Weights 2, 3, 4 ... from the right; 10 is written 'X'.
int Mod11Weighted(std::string_view d, char* check, size_t length)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    // Characters are tested before the length, so a short text containing a letter is reported as
    // InvalidCharacter, not WrongLength.
    if (d.size() != length)
        return TAlgo::WrongLength;
    int sum = 0;
    int weight = 2;
    for (size_t i = d.size(); i-- > 0;)
        sum += (d[i] - '0') * weight++;
    // A sum divisible by 11 gives 11 - 0 = 11, which the outer modulus brings back to 0. For the
    // ISSN data "0378595" the sum is 160, the remainder 6 and the check digit 5.
    int c = (11 - sum % 11) % 11;
    check[0] = c == 10 ? 'X' : Digit(c);
    return TAlgo::Ok;
}

int Isbn10(std::string_view d, char* check) { return Mod11Weighted(d, check, 9); }
int Issn(std::string_view d, char* check) { return Mod11Weighted(d, check, 7); }

int Isbn13(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    if (d.size() != 12)
        return TAlgo::WrongLength;
    return Gs1(d, check);
}

// The 43 characters of Code 39 and Code 93, in the order of their values.
constexpr char kCode39Set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// How the values 43..46 of Code 93 (the shift characters) are written.
constexpr char kCode93Shifts[] = "abcd";

int Code39Value(char c)
{
    // strchr also finds the terminating NUL of the set, so without this test a NUL character would
    // get the value 43.
    if (c == '\0')
        return -1;
    const char* p = std::strchr(kCode39Set, c);
    return p ? int(p - kCode39Set) : -1;
}

// Takes 0 to 46, the whole range of a remainder modulo 47; the four values above 42 are not in the
// Code 39 set and come from the second table.
char Code93Char(int v) { return v < 43 ? kCode39Set[v] : kCode93Shifts[v - 43]; }

int Mod43(std::string_view d, char* check)
{
    int sum = 0;
    for (char c : d) {
        int v = Code39Value(c);
        if (v < 0)
            return TAlgo::InvalidCharacter;
        sum += v;
    }
    check[0] = kCode39Set[sum % 43];
    return TAlgo::Ok;
}

int Mod47(std::string_view d, char* check)
{
    int sumC = 0;
    int sumK = 0;
    // Weights count from the rightmost data character: C uses 1..20, K (which
    // also covers C, weighted 1) uses 2..15 for the data.
    int n = 0;
    // Both sums are gathered in one pass from the right. For "AB" (values 10 and 11) C is 11x1 +
    // 10x2 = 31, written 'V', and the data part of K is 11x2 + 10x3 = 52.
    for (size_t i = d.size(); i-- > 0; ++n) {
        int v = Code39Value(d[i]);
        if (v < 0)
            return TAlgo::InvalidCharacter;
        sumC += v * (n % 20 + 1);
        sumK += v * ((n + 1) % 15 + 1);
    }
    int c = sumC % 47;
    // C has to be reduced before it enters K, because K covers the check character itself and not
    // the raw sum. Continuing with "AB": 52 + 31 = 83, modulo 47 is 36, so the result is "V-".
    sumK += c;
    int k = sumK % 47;
    check[0] = Code93Char(c);
    check[1] = Code93Char(k);
    return TAlgo::Ok;
}

// Remainder of a decimal number of any length.
int Remainder(std::string_view d, int divisor)
{
    // Works like long division: the remainder is reduced after each digit, so the value stays
    // small however long the number is. "123" by 7 goes 1, 5, 53 mod 7 = 4. The caller must have
    // checked that the text holds digits only.
    int r = 0;
    for (char c : d)
        r = (r * 10 + (c - '0')) % divisor;
    return r;
}

int Mod7(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    check[0] = Digit(Remainder(d, 7));
    return TAlgo::Ok;
}

int Mod9(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    check[0] = Digit(Remainder(d, 9));
    return TAlgo::Ok;
}

int Mod97(std::string_view d, char* check)
{
    int r = 0;
    for (char c : d) {
        if (c >= '0' && c <= '9') {
            r = (r * 10 + (c - '0')) % 97;
        } else if (c >= 'A' && c <= 'Z') {
            // A letter's value has two digits, so the number so far moves two places. "A1" is read
            // as 101, remainder 4.
            r = (r * 100 + (c - 'A' + 10)) % 97; // letters stand for two digits
        } else {
            return TAlgo::InvalidCharacter;
        }
    }
    r = (r * 100) % 97; // room for the two check digits
    // The remainder is 0 to 96, so the result is 2 to 98 and fits two digits, with a leading zero
    // where needed. For "A1" it is 400 mod 97 = 12, giving "86".
    int v = 98 - r;
    check[0] = Digit(v / 10);
    check[1] = Digit(v % 10);
    return TAlgo::Ok;
}

int UpuS10(std::string_view d, char* check)
{
    // Ten characters are taken as two letters plus eight digits, so ten digits fail as
    // InvalidCharacter. Dropping the prefix only moves this local view; the caller's text is
    // untouched, and the letters do not influence the check digit.
    if (d.size() == 10) {
        for (int i = 0; i < 2; ++i)
            if (d[i] < 'A' || d[i] > 'Z')
                return TAlgo::InvalidCharacter;
        d.remove_prefix(2);
    }
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    if (d.size() != 8)
        return TAlgo::WrongLength;
    static constexpr int kWeights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (d[i] - '0') * kWeights[i];
    // The result is 1 to 11, and the two values that are no single digit are mapped below. For
    // "47312482" the sum is 200, the remainder 2 and the check digit 9.
    int c = 11 - sum % 11;
    if (c == 10)
        c = 0;
    else if (c == 11)
        c = 5;
    check[0] = Digit(c);
    return TAlgo::Ok;
}

int DeutschePost(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    // Weights are tied to the left end, so leading zeros matter: "12" gives 4 + 18 = 22 and check
    // digit 8, while "012" gives 9 + 8 = 17 and check digit 3.
    int sum = 0;
    for (size_t i = 0; i < d.size(); ++i)
        sum += (d[i] - '0') * (i % 2 == 0 ? 4 : 9);
    check[0] = Digit((10 - sum % 10) % 10);
    return TAlgo::Ok;
}

// One row of the built-in table. checkLength must equal the number of characters compute writes,
// at most two, because Calc sizes and copies its output by it.
struct Algorithm {
    int id;
    const char* name;
    int checkLength;
    Compute compute;
};

// In number order; the number is the position + 1.
constexpr Algorithm kAlgorithms[] = {
    {TAlgo::Gs1Mod10, "GS1 Mod 10", 1, Gs1},
    {TAlgo::LuhnMod10, "Luhn Mod 10", 1, Luhn},
    {TAlgo::Isbn10, "ISBN-10", 1, Isbn10},
    {TAlgo::Isbn13, "ISBN-13", 1, Isbn13},
    {TAlgo::Issn, "ISSN", 1, Issn},
    {TAlgo::Mod43, "Mod 43", 1, Mod43},
    {TAlgo::Mod47, "Mod 47", 2, Mod47},
    {TAlgo::Mod7, "Mod 7", 1, Mod7},
    {TAlgo::Mod9, "Mod 9", 1, Mod9},
    {TAlgo::Mod97, "Mod 97", 2, Mod97},
    {TAlgo::UpuS10, "UPU S10", 1, UpuS10},
    {TAlgo::DeutschePostMod10, "Deutsche Post Mod 10", 1, DeutschePost},
};
constexpr int kCount = int(sizeof kAlgorithms / sizeof kAlgorithms[0]);

// Relies on the table being in number order without gaps. User numbers begin right after the last
// built-in one, so a new row would also require FirstUserId to move.
const Algorithm* Find(int id)
{
    if (id < 1 || id > kCount)
        return nullptr;
    return &kAlgorithms[id - 1];
}

// A definition of a built-in algorithm for the editor to start from.
TAlgoDefinition Weighted(const char* name, int32_t modulus, std::vector<int32_t> weights, bool complement)
{
    TAlgoDefinition d;
    d.Name = name;
    d.Modulus = modulus;
    d.Weights = std::move(weights);
    d.Complement = complement;
    return d;
}

// Gives false and leaves d untouched for algorithms with no equivalent: one computes two dependent
// sums, one reads letters as two digits, one has special results for 10 and 11.
bool BuiltInDefinition(int id, TAlgoDefinition& d)
{
    switch (id) {
    case TAlgo::Gs1Mod10:
        d = Weighted("GS1 Mod 10", 10, {3, 1}, true);
        return true;
    case TAlgo::LuhnMod10:
        d = Weighted("Luhn Mod 10", 10, {2, 1}, true);
        // Adding the digits of a product has the same effect as the subtraction of 9 in Luhn.
        d.SumProductDigits = true;
        return true;
    case TAlgo::Isbn10:
        d = Weighted("ISBN-10", 11, {2, 3, 4, 5, 6, 7, 8, 9, 10}, true);
        d.DataLength = 9;
        return true;
    case TAlgo::Isbn13:
        d = Weighted("ISBN-13", 10, {3, 1}, true);
        d.DataLength = 12;
        return true;
    case TAlgo::Issn:
        d = Weighted("ISSN", 11, {2, 3, 4, 5, 6, 7, 8}, true);
        d.DataLength = 7;
        return true;
    case TAlgo::Mod43:
        d = Weighted("Mod 43", 43, {1}, false);
        d.UseValueTable = true;
        d.ValueTable = kCode39Set;
        return true;
    case TAlgo::Mod7:
        // 10^n mod 7 repeats 1, 3, 2, 6, 4, 5: the weighted sum is the
        // remainder of the number.
        d = Weighted("Mod 7", 7, {1, 3, 2, 6, 4, 5}, false);
        return true;
    case TAlgo::Mod9:
        // Every power of ten leaves 1 when divided by 9, so the plain digit sum has the same
        // remainder as the number: 123 gives 6 either way.
        d = Weighted("Mod 9", 9, {1}, false);
        return true;
    case TAlgo::DeutschePostMod10:
        d = Weighted("Deutsche Post Mod 10", 10, {4, 9}, true);
        d.WeightsFromLeft = true;
        return true;
    default:
        return false;
    }
}

// Without a folder the path is empty, which the reading and stamping code takes as no file and
// Store refuses.
std::string SharedFilePath(const std::string& folder, const char* name)
{
    return folder.empty() ? std::string() : ToNativePath(folder + "\\" + name);
}

} // namespace

std::string TAlgo::GetUserFilePath() const { return SharedFilePath(sharedFolder_, UserFileName); }

namespace {

// A file that does not exist gives the default stamp. Two such stamps are equal, which is what
// lets the first store create the file.
TAlgo::TFileStamp StampOf(const std::string& path)
{
    TAlgo::TFileStamp stamp;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = uint64_t(st.st_dev);
    stamp.Inode = uint64_t(st.st_ino);
    stamp.Size = uint64_t(st.st_size);
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

// Even when it answers false, definitions may hold the entries that could be parsed, so callers
// use them regardless of the result.
bool TAlgo::ReadUserFile(std::vector<TAlgoDefinition>& definitions)
{
    loadError_.clear();
    keepDamagedFile_ = false;
    unreadableFile_ = false;
    const std::string path = GetUserFilePath();
    // The stamp is taken before the content is read. If another program writes in between, the
    // stamp is the older one and the next Store sees a difference instead of overwriting that
    // change.
    fileStamp_ = StampOf(path);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return true;  // no algorithms of the users yet
    const std::string intro = "The check-digit algorithm file " + path;
    if (!S_ISREG(st.st_mode)) {
        loadError_ = intro + " is not a file.";
        // Blocks every later Store until a new read clears the flag, unlike keepDamagedFile_,
        // which lets the file be replaced.
        unreadableFile_ = true;
        return false;
    }
    if (uint64_t(st.st_size) > MaxAlgoFileSize) {
        loadError_ = intro + " is larger than " + std::to_string(MaxAlgoFileSize) +
                     " bytes and is not read; no user algorithms are offered.";
        keepDamagedFile_ = true;
        return false;
    }
    std::string text;
    std::string why;
    if (!ReadWholeFile(path, &text, &why)) {
        loadError_ = intro + " cannot be read: " + why;
        unreadableFile_ = true;
        return false;
    }
    // GetID searches the built-in names first, so a user algorithm sharing one of them could never
    // be reached by name.
    std::vector<std::string> reserved;
    for (const Algorithm& a : kAlgorithms)
        reserved.emplace_back(a.name);
    std::vector<std::string> errors;
    if (ParseAlgoFile(text, reserved, definitions, errors))
        return true;
    loadError_ = intro + " is damaged; what is damaged is left out:";
    for (const std::string& e : errors)
        loadError_ += "\n" + e;
    keepDamagedFile_ = true;
    return false;
}

// Numbers are handed out afresh in file order, so a repeated Setup can give an algorithm another
// number; ReloadUserFile is the one that preserves them.
bool TAlgo::Setup(const char* sharedFolder, void* resourceModule)
{
    sharedFolder_ = sharedFolder ? sharedFolder : "";
    resourceModule_ = resourceModule;
    users_.clear();
    nextUserId_ = FirstUserId;
    std::vector<TAlgoDefinition> definitions;
    const bool clean = ReadUserFile(definitions);
    for (TAlgoDefinition& d : definitions)
        users_.push_back(TUserAlgo{nextUserId_++, std::move(d)});
    return clean;
}

void TAlgo::ReloadUserFile()
{
    std::vector<TAlgoDefinition> definitions;
    ReadUserFile(definitions);
    // Algorithms still there keep their numbers; new ones get new numbers.
    std::vector<TUserAlgo> reloaded;
    for (TAlgoDefinition& d : definitions) {
        const auto known = std::find_if(users_.begin(), users_.end(), [&](const TUserAlgo& u) {
            return textutil::AsciiIEquals(u.Definition.Name, d.Name);
        });
        // Algorithms are matched by name, so one renamed by another program counts as new. With a
        // = 13 and b = 14 in memory and b and c in the file, b keeps 14, c gets 15, and 13 is not
        // given out again.
        const int id = known != users_.end() ? known->Id : nextUserId_++;
        reloaded.push_back(TUserAlgo{id, std::move(d)});
    }
    // The file may list algorithms in another order than their numbers, while GetNameAt and
    // GetIDAt promise number order.
    std::sort(reloaded.begin(), reloaded.end(), [](const TUserAlgo& a, const TUserAlgo& b) { return a.Id < b.Id; });
    users_ = std::move(reloaded);
}

int TAlgo::GetID(std::string_view name) const
{
    for (const Algorithm& a : kAlgorithms)
        if (textutil::AsciiIEquals(name, a.name))
            return a.id;
    for (const TUserAlgo& u : users_)
        if (textutil::AsciiIEquals(name, u.Definition.Name))
            return u.Id;
    return -1;
}

// A string_view must not be built from a null pointer, hence the test here.
int TAlgo::GetID(const char* name) const { return name ? GetID(std::string_view(name)) : -1; }

// Searches by number because deletions leave gaps, so a number does not give the position. The
// pointer refers into users_ and is good only until that list is replaced.
const TAlgo::TUserAlgo* TAlgo::FindUser(int id) const
{
    if (id < FirstUserId)
        return nullptr;
    for (const TUserAlgo& u : users_)
        if (u.Id == id)
            return &u;
    return nullptr;
}

int TAlgo::GetCDLen(int id) const
{
    if (const Algorithm* a = Find(id))
        return a->checkLength;
    const TUserAlgo* u = FindUser(id);
    return u ? u->Definition.CheckLength : 0;
}

int TAlgo::Calc(int id, char* data, unsigned char* out, int outSize) const
{
    // The output is emptied before anything can fail, and check characters are copied only after
    // success, so each failing return leaves an empty text if there is any room at all.
    if (out && outSize > 0)
        out[0] = 0;
    const Algorithm* a = Find(id);
    const TUserAlgo* u = a ? nullptr : FindUser(id);
    if (!a && !u)
        return UnknownAlgorithm;
    const int checkLength = a ? a->checkLength : u->Definition.CheckLength;
    // The NUL needs its own byte: "Mod 47", with two check characters, requires an outSize of at
    // least 3.
    if (!data || !out || outSize < checkLength + 1)
        return BadArguments;
    std::string_view text(data);
    if (text.empty())
        return EmptyData;
    char check[2] = {0, 0};
    if (a) {
        int result = a->compute(text, check);
        if (result != Ok)
            return result;
    } else {
        std::string computed;
        int result = CalcAlgoDefinition(u->Definition, text, computed);
        if (result != Ok)
            return result;
        // The copy loop below reads checkLength characters from check, so a result of any other
        // length is refused first. The check length of a definition must not exceed the two
        // characters check has room for.
        if (computed.size() != size_t(checkLength))
            return BadArguments;
        std::memcpy(check, computed.data(), computed.size());
    }
    for (int i = 0; i < checkLength; ++i)
        out[i] = static_cast<unsigned char>(check[i]);
    out[checkLength] = 0;
    return Ok;
}

int TAlgo::GetCount() const { return kCount + int(users_.size()); }

const char* TAlgo::GetNameAt(int index) const
{
    if (index >= 0 && index < kCount)
        return kAlgorithms[index].name;
    // User algorithms follow the built-in ones, so index 12 is the first of them. The name
    // returned belongs to the list and does not outlive a change of it.
    if (index >= kCount && index - kCount < int(users_.size()))
        return users_[size_t(index - kCount)].Definition.Name.c_str();
    return nullptr;
}

int TAlgo::GetIDAt(int index) const
{
    if (index >= 0 && index < kCount)
        return kAlgorithms[index].id;
    // The number has to come from the entry, not from the index: once 13 is deleted, index 12
    // answers 14.
    if (index >= kCount && index - kCount < int(users_.size()))
        return users_[size_t(index - kCount)].Id;
    return -1;
}

const char* TAlgo::GetName(int id) const
{
    if (const Algorithm* a = Find(id))
        return a->name;
    const TUserAlgo* u = FindUser(id);
    return u ? u->Definition.Name.c_str() : nullptr;
}

bool TAlgo::IsBuiltIn(int id) { return Find(id) != nullptr; }

bool TAlgo::GetDefinition(int id, TAlgoDefinition& definition) const
{
    if (IsBuiltIn(id))
        return BuiltInDefinition(id, definition);
    const TUserAlgo* u = FindUser(id);
    if (!u)
        return false;
    definition = u->Definition;
    return true;
}

std::string TAlgo::CheckDefinition(const TAlgoDefinition& definition, int id) const
{
    if (std::string why = CheckAlgoDefinition(definition); !why.empty())
        return why;
    const int owner = GetID(definition.Name);
    // An algorithm may keep its own name when it is changed. A new one is checked with id -1, so
    // any existing owner of the name stops it.
    if (owner != -1 && owner != id)
        return "An algorithm named \"" + definition.Name + "\" exists already.";
    return std::string();
}

// Does not take over the list it is given: the caller assigns users_ after true. On false the
// caller must drop its copy, since users_ may have been reloaded here.
bool TAlgo::Store(const std::vector<TUserAlgo>& algorithms, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::string path = GetUserFilePath();
    if (path.empty())
        return fail("The algorithms cannot be stored: no shared folder is set up.");
    if (unreadableFile_)
        return fail("The algorithms are not stored: the file " + path +
                    " could not be read and would be lost. Check its access rights and start again.");
    // Another program (the designer of another user of the shared folder)
    // stored the file since it was read: writing now would drop its change.
    if (StampOf(path) != fileStamp_) {
        // Reloading also takes the new stamp, so the user's next attempt is compared with the file
        // as it is now and can succeed.
        ReloadUserFile();
        return fail("The algorithm file was changed by another user meanwhile. The list now shows its "
                    "algorithms; make your change again.");
    }
    std::string why;
    // A damaged file is about to lose what could not be read: keep a copy
    // of it first, or change nothing.
    if (keepDamagedFile_) {
        std::string old;
        if (ReadWholeFile(path, &old) && !AtomicWriteFile(SharedFilePath(sharedFolder_, DamagedFileName), old, &why))
            return fail("The damaged algorithm file could not be kept as " + std::string(DamagedFileName) + ": " + why);
    }
    // Only definitions are written, not numbers; the next Setup numbers them by their place in the
    // file.
    std::vector<TAlgoDefinition> definitions;
    definitions.reserve(algorithms.size());
    for (const TUserAlgo& u : algorithms)
        definitions.push_back(u.Definition);
    if (!AtomicWriteFile(path, FormatAlgoFile(definitions), &why))
        return fail("The algorithms could not be stored: " + why);
    // The write has changed the file, so without a new stamp the next Store would take this
    // program's own change for a foreign one.
    fileStamp_ = StampOf(path);
    keepDamagedFile_ = false;
    loadError_.clear();
    return true;
}

int TAlgo::AddAlgorithm(const TAlgoDefinition& definition, std::string* error)
{
    if (std::string why = CheckDefinition(definition); !why.empty()) {
        if (error)
            *error = why;
        return -1;
    }
    if (users_.size() >= MaxUserAlgorithms) {
        if (error)
            *error = "There are already " + std::to_string(MaxUserAlgorithms) + " user algorithms.";
        return -1;
    }
    std::vector<TUserAlgo> changed = users_;
    changed.push_back(TUserAlgo{nextUserId_, definition});
    if (!Store(changed, error))
        return -1;
    users_ = std::move(changed);
    // The number is used up only after the file is stored, so a failed attempt leaves no gap.
    return nextUserId_++;
}

bool TAlgo::ChangeAlgorithm(int id, const TAlgoDefinition& definition, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (IsBuiltIn(id))
        return fail("A built-in algorithm cannot be changed.");
    if (!FindUser(id))
        return fail("There is no such algorithm.");
    if (std::string why = CheckDefinition(definition, id); !why.empty())
        return fail(why);
    // The change is made in a copy, so a failed store leaves the definition in memory as it was.
    std::vector<TUserAlgo> changed = users_;
    for (TUserAlgo& u : changed)
        if (u.Id == id)
            u.Definition = definition;
    if (!Store(changed, error))
        return false;
    users_ = std::move(changed);
    return true;
}

// The other algorithms keep their numbers while the program runs: deleting 14 from 13, 14, 15
// leaves 13 and 15, which become 13 and 14 at the next Setup.
bool TAlgo::DeleteAlgorithm(int id, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (IsBuiltIn(id))
        return fail("A built-in algorithm cannot be deleted.");
    if (!FindUser(id))
        return fail("There is no such algorithm.");
    std::vector<TUserAlgo> changed;
    for (const TUserAlgo& u : users_)
        if (u.Id != id)
            changed.push_back(u);
    if (!Store(changed, error))
        return false;
    users_ = std::move(changed);
    return true;
}
