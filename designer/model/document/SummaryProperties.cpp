/*
 * Moves a label's summary texts between its settings and the two standard property sets of a
 * compound file. The document-level call checks that there is a storage and a label, then the
 * storage-level calls do the transfer. Reading turns each typed property value into bounded text
 * before it reaches a settings member; writing sends the members out as wide strings. Failures are
 * logged and answered with false, not thrown.
 */
#include "designer/model/document/SummaryProperties.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/label/TLabelSettings.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/RunLog.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/storage/PropertySet.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace {

std::u16string Ellipsis() { return u"..."; }

std::u16string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is limited to 63 characters, since vsnprintf cuts what does not fit and still
// terminates the buffer. Integers fit easily; a real such as 1e100, with over 100 digits in this
// notation, loses its end.
std::u16string Formatted(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Utf8ToWide(buffer);
}

// The settings member a summary property goes to, or null.
TLumoContents* MemberOf(TLabelSettings& settings, const TGuid& set, uint32_t id)
{
    // The set must be tested before the id, because ids are only unique within a set: the category
    // and the title both have id 2.
    if (set == FMTID_DocSummaryInformation)
        return id == PIDDSI_CATEGORY ? &settings.Category : nullptr;
    switch (id) {
    case PIDSI_TITLE: return &settings.Title;
    case PIDSI_SUBJECT: return &settings.Subject;
    case PIDSI_AUTHOR: return &settings.Author;
    case PIDSI_KEYWORDS: return &settings.Keywords;
    case PIDSI_COMMENTS: return &settings.Comments;
    case PIDSI_REVNUMBER: return &settings.RevisionNumber;
    default: return nullptr;
    }
}

bool ReadSummarySet(TLabelSettings& settings, const TGuid& set, TStorage& storage)
{
    TPropertyList properties;
    std::string error;
    // The list is read as a whole before any member is changed, so a failed read leaves the
    // settings as they were.
    if (!ReadPropertySet(storage, set, &properties, &error)) {
        RunLog("....Summary properties: Failed IPropertyStorage::ReadMultiple (%s)\r\n", error.c_str());
        return false;
    }
    // Properties without a member are skipped, and a member whose property is absent keeps its
    // earlier text.
    for (const auto& [id, value] : properties)
        if (TLumoContents* member = MemberOf(settings, set, id))
            *member = TLumoContents(PropertyToText(value));
    return true;
}

TPropVariant WideText(const TLumoContents& text)
{
    return TPropVariant::LPWSTR(text.wide());
}

} // namespace

// The buffer size includes room for a terminator, as with a C string: the default 261 allows 260
// characters, and 0 gives an empty text at once.
std::u16string PropertyToText(const TPropVariant& value, size_t bufferSize)
{
    if (bufferSize == 0)
        return {};
    const size_t room = bufferSize - 1;
    std::u16string text;
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_VOID:
        break;
    // The casts cut the stored value to the width of its type, so the sign comes out right: a
    // 16-bit value held as 65535 reads "-1".
    case VT_I2: text = Formatted("%i", int(int16_t(value.intValue))); break;
    case VT_I4:
    case VT_INT: text = Formatted("%li", long(int32_t(value.intValue))); break;
    case VT_R4: text = Formatted("%f", double(float(value.realValue))); break;
    case VT_R8: text = Formatted("%lf", value.realValue); break;
    case VT_ERROR: text = Formatted("0x%08X", unsigned(uint32_t(value.uintValue))); break;
    // Only -1, the automation value for true, reads "True"; a 1 reads "False".
    case VT_BOOL: text = Utf8ToWide(value.intValue == -1 ? "True" : "False"); break;
    case VT_UI1: text = Formatted("%u", unsigned(uint8_t(value.uintValue))); break;
    case VT_UI2: text = Formatted("%u", unsigned(uint16_t(value.uintValue))); break;
    case VT_UI4:
    case VT_UINT: text = Formatted("%lu", static_cast<unsigned long>(uint32_t(value.uintValue))); break;
    case VT_I8: text = Formatted("%" PRId64, value.intValue); break;
    case VT_UI8: text = Formatted("%" PRIu64, value.uintValue); break;
    case VT_FILETIME:
        // The time is not turned into a date; its high and low 32 bits are shown in hexadecimal.
        text = Formatted("%08x:%08x", unsigned(value.uintValue >> 32), unsigned(value.uintValue & 0xFFFFFFFFu));
        break;
    case VT_CLSID: text = Utf8ToWide(value.guid.ToString()); break;
    // Bytes and characters may differ in number, so a narrow text is tested before and after
    // conversion. With bufferSize 11, a text of 12 bytes reads "..." even if it converts to fewer
    // characters. When fewer than 3 characters fit, the result is empty.
    case VT_LPSTR:
        // A narrow text is measured in its own bytes.
        if (value.wideText.empty() && value.text.size() > room)
            return room >= 3 ? Ellipsis() : std::u16string();
        text = PropertyText(value);
        if (text.size() > room)
            return room >= 3 ? Ellipsis() : std::u16string();
        return text;
    case VT_BSTR:
    case VT_LPWSTR:
        text = PropertyText(value);
        if (text.size() > room)
            return room >= 3 ? Ellipsis() : std::u16string();
        return text;
    default: text = Ellipsis(); break;
    }
    // Non-string values are cut, not replaced: with bufferSize 5 the number 123456 reads "1234".
    if (text.size() > room)
        text.resize(room);
    return text;
}

bool ReadSummaryProperties(TLabelSettings& settings, TStorage& storage)
{
    bool result = false;
    // Sets other than the two summary sets are passed over and do not affect the result. The first
    // failed read ends the loop, but texts taken from an earlier set stay in the settings.
    for (const TGuid& set : EnumPropertySets(storage)) {
        if (!(set == FMTID_SummaryInformation) && !(set == FMTID_DocSummaryInformation))
            continue;
        result = ReadSummarySet(settings, set, storage);
        if (!result)
            break;
    }
    return result;
}

bool WriteSummaryProperties(const TLabelSettings& settings, TStorage& storage)
{
    std::string error;
    const TPropertyList summary = {
        {PIDSI_TITLE, WideText(settings.Title)},       {PIDSI_SUBJECT, WideText(settings.Subject)},
        {PIDSI_AUTHOR, WideText(settings.Author)},     {PIDSI_KEYWORDS, WideText(settings.Keywords)},
        {PIDSI_COMMENTS, WideText(settings.Comments)}, {PIDSI_REVNUMBER, WideText(settings.RevisionNumber)},
    };
    // The sets are written one after the other. If this one fails the category is not tried; if
    // the second fails, this function does not take the first back.
    if (!WritePropertySet(storage, FMTID_SummaryInformation, summary, &error)) {
        RunLog("....Summary properties: failed IPropertySetStorage::Open (%s)\r\n", error.c_str());
        return false;
    }
    const TPropertyList documentSummary = {{PIDDSI_CATEGORY, WideText(settings.Category)}};
    if (!WritePropertySet(storage, FMTID_DocSummaryInformation, documentSummary, &error)) {
        RunLog("....Summary properties: failed IPropertySetStorage::Open (%s)\r\n", error.c_str());
        return false;
    }
    return true;
}

bool TransferSummaryPropertiesOnStorage(TLabelSettings& settings, TStorage& storage, bool write)
{
    return write ? WriteSummaryProperties(settings, storage) : ReadSummaryProperties(settings, storage);
}

bool TransferSummaryProperties(lumoDocument* document, bool write)
{
    // The order matters, since each test relies on the document being there. A storage that is not
    // writable stops only a write; reading goes on.
    if (!document || document->IsTextForm() || !document->GetStorage() || !document->GetLabel())
        return false;
    if (write && !document->GetStorage()->IsWritable())
        return false;
    return TransferSummaryPropertiesOnStorage(document->GetLabel()->Settings, document->GetStorage()->Root(), write);
}
