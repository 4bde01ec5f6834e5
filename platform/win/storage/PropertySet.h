// OLE property sets in a storage: the summary information a compound file
// carries beside its own streams ("\005SummaryInformation" and
// "\005DocumentSummaryInformation").
//
// A property set is one stream: a header, one or more sections (each a
// format id with a table of property ids and offsets) and typed values.
// Reading gives every property with the exact type it has in the file;
// writing replaces the whole set.
#pragma once

#include "platform/win/storage/CompoundFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Type codes of property values.
using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_VOID = 24;
constexpr VARTYPE VT_LPSTR = 30;
constexpr VARTYPE VT_LPWSTR = 31;
constexpr VARTYPE VT_FILETIME = 64;
constexpr VARTYPE VT_CLSID = 72;
constexpr VARTYPE VT_VECTOR = 0x1000;

// The standard property sets.
extern const TGuid FMTID_SummaryInformation;     // {F29F85E0-4FF9-1068-AB91-08002B27B3D9}
extern const TGuid FMTID_DocSummaryInformation;  // {D5CDD502-2E9C-101B-9397-08002B2CF9AE}
extern const TGuid FMTID_UserDefinedProperties;  // {D5CDD505-2E9C-101B-9397-08002B2CF9AE}

// Property ids every set shares, and those of the summary sets.
constexpr uint32_t PID_DICTIONARY = 0;
constexpr uint32_t PID_CODEPAGE = 1;
constexpr uint32_t PIDSI_TITLE = 2;
constexpr uint32_t PIDSI_SUBJECT = 3;
constexpr uint32_t PIDSI_AUTHOR = 4;
constexpr uint32_t PIDSI_KEYWORDS = 5;
constexpr uint32_t PIDSI_COMMENTS = 6;
constexpr uint32_t PIDSI_TEMPLATE = 7;
constexpr uint32_t PIDSI_LASTAUTHOR = 8;
constexpr uint32_t PIDSI_REVNUMBER = 9;
constexpr uint32_t PIDSI_CREATE_DTM = 12;
constexpr uint32_t PIDSI_LASTSAVE_DTM = 13;
constexpr uint32_t PIDSI_APPNAME = 18;
constexpr uint32_t PIDDSI_CATEGORY = 2;

// The code page of a set whose narrow texts are UTF-16.
constexpr uint16_t CP_WINUNICODE = 1200;

// One property value with its type code. Which member holds the value
// depends on the type:
//  - intValue: VT_I2, VT_I4, VT_INT, VT_I8, VT_BOOL (-1 true, 0 false);
//  - uintValue: VT_UI1, VT_UI2, VT_UI4, VT_UINT, VT_UI8, VT_ERROR, and
//    VT_FILETIME (high 32 bits, then low 32 bits);
//  - realValue: VT_R4, VT_R8;
//  - text: VT_LPSTR and VT_BSTR, the bytes in the set's code page (codePage);
//    when that code page is 1200 the file stores them as UTF-16 and they are
//    in wideText instead;
//  - wideText: VT_LPWSTR;
//  - guid: VT_CLSID;
//  - raw: every other type (vectors, blobs, dates...), the bytes stored
//    after the type word, kept so that nothing is lost.
// VT_EMPTY, VT_NULL and VT_VOID carry no value.
struct TPropVariant {
    VARTYPE vt = VT_EMPTY;
    int64_t intValue = 0;
    uint64_t uintValue = 0;
    double realValue = 0;
    std::string text;
    std::u16string wideText;
    TGuid guid;
    std::vector<uint8_t> raw;
    uint16_t codePage = 0;

    static TPropVariant I2(int16_t v);
    static TPropVariant I4(int32_t v);
    static TPropVariant Bool(bool v);
    static TPropVariant UI4(uint32_t v);
    static TPropVariant R8(double v);
    static TPropVariant LPSTR(std::string narrow);
    static TPropVariant LPWSTR(std::u16string wide);
    static TPropVariant FileTime(uint64_t ticks);
    static TPropVariant Clsid(const TGuid& id);

    // True for the types whose value this structure decodes; others keep
    // their bytes in raw.
    bool IsSupported() const;
};

using TPropertyList = std::vector<std::pair<uint32_t, TPropVariant>>;

// The text of a narrow or wide text value: a value of a set of code page
// 1200 is kept in wideText, a narrow one is read in its set's code page
// (UTF-8 for 65001, the ANSI code page when the set names none it knows).
std::u16string PropertyText(const TPropVariant& value);

// The format ids of the property sets in a storage, in the order of their
// streams (the first section of each property-set stream).
std::vector<TGuid> EnumPropertySets(TStorage& storage);

// Every property of the set, in file order, with the type it has in the
// file (the code page, property 1, included; the dictionary, property 0,
// which holds names rather than a value, left out). False with *error set
// when the set is absent or its stream is damaged.
bool ReadPropertySet(TStorage& storage, const TGuid& fmtid, TPropertyList* props, std::string* error);

// Replaces the whole set by these properties, written in the given order.
// Unless the list holds property 1 (the code page, VT_I2), the set is
// written with code page 1200 and property 1 first. Texts of VT_LPWSTR are
// UTF-16 in any code page. In a set of code page 1200, VT_LPSTR values are
// written as UTF-16 from wideText, or from text taken as Windows-1252 when
// wideText is empty; in any other code page their text is written as it is. The document summary stream keeps its second section
// (the user-defined properties) as it was. Sets other than the two summary
// sets can be rewritten only when their stream already exists.
bool WritePropertySet(TStorage& storage, const TGuid& fmtid, const TPropertyList& props, std::string* error);
