// The check-digit algorithms of the designer.
//
// One TAlgo object serves the whole program: it is set up at start-up and
// asked, by algorithm name or number, how many check characters an
// algorithm adds and what they are for a given text.
//
// Algorithms (number, name as stored in labels, check characters, data):
//
//    1  "GS1 Mod 10"            1  digits, any length: GTIN-8/12/13/14,
//                                  SSCC-18, GLN, GSIN ... Weights 3, 1, 3 ...
//                                  from the right (the rightmost digit 3);
//                                  check = (10 - sum mod 10) mod 10.
//    2  "Luhn Mod 10"           1  digits, any length. Every second digit from
//                                  the right (the rightmost first) doubled,
//                                  9 subtracted from doubles above 9;
//                                  check = (10 - sum mod 10) mod 10.
//    3  "ISBN-10"               1  exactly 9 digits. Weights 10 down to 2;
//                                  check = (11 - sum mod 11) mod 11, 10 = 'X'.
//    4  "ISBN-13"               1  exactly 12 digits; the GS1 rule.
//    5  "ISSN"                  1  exactly 7 digits. Weights 8 down to 2;
//                                  check as for ISBN-10 ('X' for 10).
//    6  "Mod 43"                1  Code 39 characters 0-9 A-Z - . blank $ / + %
//                                  (values 0..42 in that order); check = the
//                                  character of (sum of values) mod 43.
//    7  "Mod 47"                2  Code 93 characters (the same 43); C = sum of
//                                  values weighted 1..20 from the right
//                                  (repeating) mod 47, K = the same over the
//                                  data and C with weights 1..15. The values
//                                  43..46 (the shift characters ($) (%) (/) (+))
//                                  are written 'a', 'b', 'c', 'd', as the
//                                  barcode engine shows them.
//    8  "Mod 7"                 1  digits, any length: the remainder of the
//                                  number divided by 7 (airline tickets and
//                                  similar serial numbers).
//    9  "Mod 9"                 1  digits, any length: the remainder of the
//                                  number divided by 9.
//   10  "Mod 97"                2  digits and upper-case letters (A = 10 ...
//                                  Z = 35), any length: ISO 7064 MOD 97-10, as
//                                  for IBAN: check = 98 - (number * 100) mod 97,
//                                  two digits. For an IBAN give the BBAN
//                                  followed by the country code.
//   11  "UPU S10"               1  8 digits, optionally after two letters (the
//                                  service indicator). Weights 8 6 4 2 3 5 9 7;
//                                  c = 11 - sum mod 11; 10 gives 0, 11 gives 5.
//   12  "Deutsche Post Mod 10"  1  digits, any length (Leitcode 13, Identcode
//                                  11). Weights 4, 9, 4, 9 ... from the left;
//                                  check = (10 - sum mod 10) mod 10.
//
// Names and numbers never change: labels store the name.
//
// Beside these, the users may define their own weighted-modulus algorithms
// (TAlgoDefinition.h) in the algorithm editor (Manipulate). They are kept in
// the file "algo.ini" of the shared folder, read by Setup and rewritten on
// every change, and numbered from 13 on in the order of the file; a number
// stays with its algorithm while the program runs. The shared folder may
// serve several users: a change is refused when another program stored the
// file since it was read, and the file is read again instead. They are reached by
// GetID, GetCDLen and Calc as the built-in ones are. Built-in algorithms
// cannot be changed or deleted, and no name is used twice (ASCII case
// ignored).
//
// Calc never changes the data it is given and never writes more than the
// out size; on any failure the out area holds an empty text.
#pragma once

#include "components/digalgo/TAlgoDefinition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TAlgo {
public:
    // Algorithm numbers.
    enum Id {
        Gs1Mod10 = 1,
        LuhnMod10 = 2,
        Isbn10 = 3,
        Isbn13 = 4,
        Issn = 5,
        Mod43 = 6,
        Mod47 = 7,
        Mod7 = 8,
        Mod9 = 9,
        Mod97 = 10,
        UpuS10 = 11,
        DeutschePostMod10 = 12,
    };

    // Results of Calc.
    enum Result {
        Ok = 0,
        UnknownAlgorithm = -1, // no algorithm has this number
        BadArguments = -2,     // no data, no out area, or out too small for the check characters and their NUL
        EmptyData = -3,        // the data text is empty
        InvalidCharacter = -4, // a character the algorithm cannot take (a letter where digits are required ...)
        WrongLength = -5,      // the algorithm needs another number of characters
    };

    // The number of the first user algorithm.
    static constexpr int FirstUserId = 13;
    // The file of the user algorithms in the shared folder.
    static constexpr const char* UserFileName = "algo.ini";
    // Where a damaged file is kept when it is first replaced.
    static constexpr const char* DamagedFileName = "algo.bak";

    TAlgo() = default;
    TAlgo(const TAlgo&) = delete;
    TAlgo& operator=(const TAlgo&) = delete;

    // Remembers the shared folder and the language module and reads the
    // user algorithms from the shared folder (none when the file is
    // missing). False when the file could not be read or is damaged:
    // GetLoadError says what, the valid algorithms are taken and the file
    // stays as it is until a change is stored.
    bool Setup(const char* sharedFolder, void* resourceModule);
    const std::string& GetSharedFolder() const { return sharedFolder_; }
    void* GetResourceModule() const { return resourceModule_; }
    // Why the last Setup could not read the user algorithms, or empty (also
    // once a change has replaced the damaged file).
    const std::string& GetLoadError() const { return loadError_; }
    // The path of the user algorithm file (empty without a shared folder).
    std::string GetUserFilePath() const;

    // The number of the algorithm with this name (compared without regard
    // to ASCII case), or -1 when no algorithm has it (an empty name too).
    int GetID(std::string_view name) const;
    int GetID(const char* name) const;

    // How many check characters the algorithm adds; 0 for an unknown number.
    int GetCDLen(int id) const;

    // Computes the check characters of data (NUL-terminated) into out as a
    // NUL-terminated text. outSize is the size of the out area; it must hold
    // the check characters and the NUL. Answers a Result.
    int Calc(int id, char* data, unsigned char* out, int outSize) const;

    // Opens the algorithm editor over owner (a window handle, or null) on
    // the algorithm id (-1: none chosen). Answers 1 when the user changed
    // the algorithms, 0 otherwise (also when no editor can be shown).
    // Defined with the editor (TAlgoDialog.cpp) in the components' windows
    // library: only the windows call it.
    int Manipulate(void* owner, int id);

    // The algorithms in number order, the built-in ones first: how many, and
    // the name and number of the one at index (0-based); null and -1
    // outside the list.
    int GetCount() const;
    const char* GetNameAt(int index) const;
    int GetIDAt(int index) const;
    // The name of an algorithm number, or null.
    const char* GetName(int id) const;

    // True for the numbers of the built-in algorithms.
    static bool IsBuiltIn(int id);
    // The definition of an algorithm: a user algorithm's own, or the
    // equivalent of a built-in one where a definition can express it (all but
    // "Mod 47", "Mod 97" and "UPU S10"). False for other numbers.
    bool GetDefinition(int id, TAlgoDefinition& definition) const;

    // Why definition cannot be stored under id (-1 for a new algorithm): an
    // invalid definition, or a name another algorithm has. Empty when it can.
    std::string CheckDefinition(const TAlgoDefinition& definition, int id = -1) const;
    // Adds a user algorithm and stores the file; answers its number, or -1
    // with the reason in *error (nothing changed).
    int AddAlgorithm(const TAlgoDefinition& definition, std::string* error = nullptr);
    // Replaces a user algorithm (the number stays) and stores the file;
    // false with the reason in *error (nothing changed).
    bool ChangeAlgorithm(int id, const TAlgoDefinition& definition, std::string* error = nullptr);
    // Deletes a user algorithm and stores the file; false with the reason
    // in *error (nothing changed).
    bool DeleteAlgorithm(int id, std::string* error = nullptr);

    // What tells whether the file was replaced since it was read.
    struct TFileStamp {
        bool Exists = false;
        uint64_t Device = 0;
        uint64_t Inode = 0;
        uint64_t Size = 0;
        int64_t ModifiedNs = 0;
        bool operator==(const TFileStamp&) const = default;
    };

private:
    struct TUserAlgo {
        int Id;
        TAlgoDefinition Definition;
    };
    const TUserAlgo* FindUser(int id) const;
    // Reads the file (loadError_ and the file flags follow what happened);
    // false when it could not be read or was damaged.
    bool ReadUserFile(std::vector<TAlgoDefinition>& definitions);
    // Reads the file again after another program changed it; algorithms
    // that are still there keep their numbers.
    void ReloadUserFile();
    // Writes the user algorithms in place of the file; false with the reason.
    bool Store(const std::vector<TUserAlgo>& algorithms, std::string* error);

    std::string sharedFolder_;
    void* resourceModule_ = nullptr;
    std::string loadError_;
    // The file held damaged entries that the next store drops: keep a copy.
    bool keepDamagedFile_ = false;
    // The file exists but could not be read: storing would destroy it.
    bool unreadableFile_ = false;
    TFileStamp fileStamp_;
    std::vector<TUserAlgo> users_;
    int nextUserId_ = FirstUserId;
};
