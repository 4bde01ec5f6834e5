// The barcode engine: one object per program, made at start-up.
//
// It knows the barcode kinds (BarcodeKinds.h) and the data formats
// (BarcodeFormats.h) of the engine, the code pages narrow barcode data are
// read in (TCodepageTable.h) and the engine-wide settings. The per-label
// server and the barcode records build on it.
#pragma once

#include "components/barkern/BarcodeErrors.h"
#include "components/barkern/BarcodeFormats.h"
#include "components/barkern/BarcodeKinds.h"
#include "components/barkern/BarkernRecords.h"
#include "components/barkern/TCodepageTable.h"

#include <string>

class TAlgo;

class TBarServerBase {
public:
    // languageId: the program's language (the identifiers of its LANGUAGE
    // settings); sharedFolder: the folder of the definition files;
    // interactive: the calling program shows the engine's dialogs; algo: the
    // program's check-digit algorithms (kept, not owned; may be null);
    // noLumo: the maker's label-printer drivers are treated as ordinary
    // printer drivers; interfaceVersion: the version of the engine's
    // interface the caller was written for (the designer passes 12).
    TBarServerBase(int languageId, const char* sharedFolder, bool interactive, TAlgo* algo, bool noLumo,
                   int interfaceVersion);
    TBarServerBase(const TBarServerBase&) = delete;
    TBarServerBase& operator=(const TBarServerBase&) = delete;
    ~TBarServerBase();

    int GetLanguageId() const { return languageId_; }
    const std::string& GetSharedFolder() const { return sharedFolder_; }
    bool IsInteractive() const { return interactive_; }
    TAlgo* GetAlgo() const { return algo_; }
    bool IsNoLumo() const { return noLumo_; }
    int GetInterfaceVersion() const { return interfaceVersion_; }

    // The number of the program using the engine (the designer sets 6); 0
    // until set.
    void SetApplicationNumber(int number) { applicationNumber_ = number; }
    int GetApplicationNumber() const { return applicationNumber_; }

    // Engine-wide settings by name, compared without regard to case.
    // "QuietZones": "true" or "false" (any letter case): whether new
    // barcodes get the quiet zones of their standard (off until set).
    // Answers false, changing nothing, for an unknown name or value.
    bool SetProperty(const char* name, const char* value);
    bool GetQuietZones() const { return quietZones_; }

    // Reads "codepages.ini" (see TCodepageTable.h) over the built-in code
    // page table; false when the file cannot be read.
    bool ReadCodepages(const char* path);
    const TCodepageTable& GetCodepages() const { return codepages_; }
    // The code page of narrow barcode data for the engine's language.
    UINT GetCodePage() const { return codepages_.GetCodePage(languageId_); }

    // The data formats: with buffer null, answers how many there are;
    // otherwise writes up to capacity 52-byte records (TBarFormatRecord)
    // into buffer and answers how many it wrote.
    int EnumFormats(void* buffer, int capacity) const;

    // The barcode kinds, as EnumFormats: with buffer null the count,
    // otherwise up to capacity 76-byte records (TBarcodeInfo), in kind
    // number order; answers how many it wrote.
    int EnumBarcodeInfos(void* buffer, int capacity) const;

    // The display name of a kind into name (size bytes, NUL-terminated, cut
    // to fit). False, with an empty name, for an unknown kind.
    bool GetBarcodeName(int kind, char* name, int size) const;
    std::string GetBarcodeName(int kind) const;

    // Whether the engine can make a barcode of the kind from data (narrow
    // text in the engine's code page, length bytes or -1 up to its NUL; GS1
    // kinds take element strings written "[AI]value..."): 0, or the
    // TBarcodeError that stops it.
    int CheckData(int kind, const char* data, int length) const;

private:
    int languageId_;
    std::string sharedFolder_;
    bool interactive_;
    TAlgo* algo_;
    bool noLumo_;
    int interfaceVersion_;
    int applicationNumber_ = 0;
    bool quietZones_ = false;
    TCodepageTable codepages_;
};
