// Path helpers on wide paths written the Windows way.
#pragma once

#include <QString>

class TRVFile {
public:
    // The path up to and including its last "\", ":" or "/"; empty when it
    // has none ("C:file" gives "C:").
    static QString ExtractPath(const QString& path);
    // An empty path stays empty; otherwise "\" is appended unless the path
    // already ends with "\" (a path ending in "/" gets one after it).
    static QString IncludeTrailingDelimiter(const QString& path);
};
