/*
 * Splits and completes paths by looking at their characters alone, without touching the disk, so a
 * path need not exist.
 */
#include "LSuite/Common/TRVFile.h"

QString TRVFile::ExtractPath(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u'\\' || c == u':' || c == u'/')
            return path.left(i + 1);
    }
    return {};
}

QString TRVFile::IncludeTrailingDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(u'\\'))
        return path;
    return path + u'\\';
}
