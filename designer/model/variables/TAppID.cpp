#include "designer/model/variables/TAppID.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

TAppIDList AppIDList;

namespace {

// Room for the part IDs of a group head: at first, and added when full.
constexpr size_t kPartIdCapacity = 10;

// Removes the blanks at the end of a zero-terminated text.
void StripTrailingBlanks(char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
}

// The GS1 notation made from the attributes and the greatest length:
// "n" or "an", ".." for a variable length, then the length.
std::string BuildFormat(uint8_t attributes, int32_t maxLen)
{
    std::string format = (attributes & AppIDNumeric) ? "n" : "an";
    if (!(attributes & AppIDFixedLength))
        format += "..";
    return format + std::to_string(maxLen);
}

// Appends an entry to the list; the entry stays with its caller when the
// list cannot grow (std::bad_alloc passes on).
TAppID* Append(std::unique_ptr<TAppID>& entry)
{
    AppIDList.push_back(nullptr);
    AppIDList.back() = std::move(entry);
    return AppIDList.back().get();
}

} // namespace

TAppID::TAppID(int32_t n)
    : ID(n), AppID{}, MaxLen(10), MinLen(0), Attributes(0), CheckDigit(false), SubEntry(false), Parent(nullptr),
      UseMultiplier(false), UseLength(false)
{
}

TAppID::TAppID(const TAppID& entry)
    : ID(entry.ID + AppIDGroupHeadOffset), AppID{}, Description(entry.Description), Format(entry.Format),
      MaxLen(entry.MaxLen), MinLen(entry.MinLen), Attributes(entry.Attributes), CheckDigit(entry.CheckDigit),
      Group(entry.Group), PartIDs(entry.PartIDs), SubEntry(entry.SubEntry), Parent(entry.Parent),
      UseMultiplier(entry.UseMultiplier), UseLength(entry.UseLength)
{
    std::memcpy(AppID, entry.AppID, sizeof AppID);
    PartIDs.reserve(kPartIdCapacity);
}

bool TAppID::Read(const char* section, const char* file, const char* languageCode)
{
    TLumoProfile profile(section, file);
    char text[MaxTextLength + 1];

    ID = profile.GetInt("ID", -1);
    if (ID == -1)
        return false;

    // The description in the current language, else the common one.
    std::string languageKey = std::string("Description") + (languageCode ? languageCode : "");
    profile.GetString(languageKey.c_str(), text, sizeof text, "");
    if (text[0] == '\0')
        profile.GetString("Description", text, sizeof text, "");
    Description = text;

    // The identifier text; a negative number (the default) is no entry.
    char appId[MaxAppIdLength + 1];
    profile.GetString("AppID", appId, sizeof appId, "-1");
    if (std::atoi(appId) < 0)
        return false;
    StripTrailingBlanks(appId);
    std::memcpy(AppID, appId, sizeof AppID);

    MaxLen = profile.GetInt("MaxLen", 10);
    MinLen = profile.GetInt("MinLen", 0);
    Attributes = uint8_t(profile.GetInt("Attributes", 0) & 0xFF);
    CheckDigit = profile.GetInt("CheckDigit", 0) != 0;

    profile.GetString("Group", text, sizeof text, "");
    Group = text;

    UseMultiplier = profile.GetInt("UseMultiplier", 0) != 0;
    if (!UseMultiplier) {
        UseLength = profile.GetInt("UseLength", 0) != 0;
        if (UseLength)
            UseMultiplier = true;
    }

    profile.GetString("Format", text, sizeof text, "");
    Format = text[0] ? std::string(text) : BuildFormat(Attributes, MaxLen);
    return true;
}

void ClearAppIDList()
{
    AppIDList.clear();
}

int InitAppIDList()
{
    const char* code = HelpLanguageSuffix(CurrentLanguageId);
    return InitAppIDList(DeskTop.SystemDirectory + "\\" + "APPI.DEF", code);
}

int InitAppIDList(const std::string& file, const char* languageCode)
{
    ClearAppIDList();
    try {
        for (int32_t n = 1;; ++n) {
            char section[32];
            std::snprintf(section, sizeof section, "AI%d", int(n));
            auto entry = std::make_unique<TAppID>(n);
            // The first section that gives no entry ends the list.
            if (!entry->Read(section, file.c_str(), languageCode))
                break;
            TAppID* kept = Append(entry);
            if (kept->Group.empty())
                continue;

            // An entry entered in parts: its group head follows it, then the
            // parts; the entry itself no longer names the group.
            auto headEntry = std::make_unique<TAppID>(*kept);
            kept->Group.clear();
            TAppID* head = Append(headEntry);
            for (int32_t m = 1;; ++m) {
                auto part = std::make_unique<TAppID>(m);
                std::string partSection = head->Group + std::to_string(m);
                if (!part->Read(partSection.c_str(), file.c_str(), languageCode))
                    break;
                part->SubEntry = true;
                part->Group = head->Group;
                part->Parent = head;
                int32_t partId = part->ID;
                // Room first, so that a part in the list is always listed
                // by its head.
                if (head->PartIDs.size() == head->PartIDs.capacity())
                    head->PartIDs.reserve(head->PartIDs.capacity() + kPartIdCapacity);
                Append(part);
                head->PartIDs.push_back(partId);
            }
        }
    } catch (const std::bad_alloc&) {
        return AppIDOutOfMemory;
    }
    return 0;
}

TAppID* FindAppID(int32_t id)
{
    for (const auto& entry : AppIDList)
        if (entry->ID == id)
            return entry.get();
    return nullptr;
}

TAppID* FindAppIDByText(const char* text)
{
    if (!text)
        return nullptr;
    for (const auto& entry : AppIDList)
        if (!entry->SubEntry && entry->ID <= AppIDMaxEntryId && std::strcmp(entry->AppID, text) == 0)
            return entry.get();
    return nullptr;
}
