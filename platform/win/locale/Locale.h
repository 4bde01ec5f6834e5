// Regional settings of the user the way Windows offers them: the "Intl"
// section of the user's profile, and dates and times written through date
// and time pictures.
//
// Windows keeps the "Intl" section of the user's profile in the registry key
// HKEY_CURRENT_USER "Control Panel\International" (one text value per
// setting, such as "sShortDate" = "dd.MM.yyyy" or "iTime" = "1"); the
// profile calls below read that key. A setting that is missing gives the
// caller's default.
//
// The locale itself is English (United States): month and day names, the
// era and the built-in date and time formats are its own. For the user's
// default locale the formats and designators the user chose in the registry
// key above take the place of the built-in ones ("sShortDate", "sLongDate",
// "sYearMonth", "sTimeFormat", "s1159", "s2359").
#pragma once

#include "platform/win/system/SystemInfo.h"
#include "platform/win/types/WinTypes.h"

using LCID = DWORD;
using LANGID = WORD;

// Locale identifiers. Every locale is served with the English names; only
// the user's default locale (and the neutral locale 0, which stands for it)
// uses the user's choices of the registry.
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Flags of GetDateFormat: which format of the locale to use when no format
// is given, and ignoring the user's choices.
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr DWORD DATE_SHORTDATE = 0x0001;
constexpr DWORD DATE_LONGDATE = 0x0002;
constexpr DWORD DATE_YEARMONTH = 0x0008;

// Flags of GetTimeFormat.
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x0001;
constexpr DWORD TIME_NOSECONDS = 0x0002;
constexpr DWORD TIME_NOTIMEMARKER = 0x0004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x0008;

// The registry key that holds the user's regional settings.
constexpr const char* INTL_REGISTRY_KEY = "Control Panel\\International";

// ---------------------------------------------------------------- profile
// The value of key in the user's "Intl" section read as a decimal integer
// (leading blanks, an optional sign, then the digits up to the first other
// character; no digits: 0). A DWORD value is taken as it is. default when the
// key is missing, empty or of another type. A negative number comes back in
// two's complement, as the profile functions answer it.
UINT GetIntlProfileInt(const char* key, INT defaultValue);

// Copies the text of key in the user's "Intl" section into buffer (size
// characters with the terminating zero; a longer text is cut, never in the
// middle of a double-byte character), or default (null: "") when the key is
// missing or not a text. Answers the characters copied without the zero.
DWORD GetIntlProfileString(const char* key, const char* defaultValue, char* buffer, DWORD size);

// ---------------------------------------------------------------- dates
// Writes the date of *date (null: today) through the date picture format, or
// through the locale's short, long or year-and-month format chosen by flags
// when format is null. Picture letters (case matters):
//   d day, dd day with leading zero, ddd short day name, dddd (or more) day name;
//   M month, MM month with leading zero, MMM short month name, MMMM (or more)
//   month name; y year in two digits without leading zero, yy two digits,
//   yyy or more the whole year; g or gg the era ("A.D.").
// Text between single quotes is copied as it is; two single quotes stand for
// one. Every other character is copied. The day of the week of *date is not
// looked at.
// Answers the characters written including the terminating zero; with
// cchDate 0 only the size needed is answered. 0 on failure, with the last
// error 87 (a date that does not exist, a year outside 1601..30827, a null
// buffer with cchDate above 0, a negative cchDate), 1004 (format flags given
// together with a format) or 122 (buffer too small; nothing is written).
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, const char* format, char* dateText,
                  int cchDate);

// Writes the time of *time (null: now) through the time picture format, or
// through the locale's time format when format is null. Picture letters:
//   h hour on a 12-hour clock, hh with leading zero, H hour on a 24-hour
//   clock, HH with leading zero; m minute, mm with leading zero; s second,
//   ss with leading zero; t first character of the designator ("A" or "P"),
//   tt (or more) the whole designator ("AM" or "PM").
// Quoted text and other characters as for GetDateFormat. The flags leave
// out minutes and seconds, seconds, or the designator (together with the
// text that separates the element left out from the one before it, or from
// the one after it when it is the first), or read h and hh as H and HH.
// Results and errors as for GetDateFormat (87 also for an hour above 23, a
// minute or second above 59 or milliseconds above 999).
int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, char* timeText,
                  int cchTime);

// The system's default language as a Windows language identifier (1033 for
// English (United States), 1031 for German...), taken from the locale of the
// environment (LC_ALL, LC_MESSAGES, LANG); 1033 when it names none we know.
LANGID GetSystemDefaultLangID();
// The user's default language. The user's environment is the only locale
// setting here, so it is the same as the system's default.
LANGID GetUserDefaultLangID();
