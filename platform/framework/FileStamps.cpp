#include "platform/framework/FileStamps.h"

#include "platform/framework/TDocument.h"

#include <map>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace {

struct TFileStamp {
    long long Seconds = 0;
    long Nanoseconds = 0;
    long long Size = 0;
    bool operator==(const TFileStamp&) const = default;
};

// The stamps of every document, by document and path (user-interface
// thread only, as the documents are). The table lives as long as the
// process: a document destroyed while the program's statics are torn down
// (a document manager held in a static) still forgets its stamps here,
// where a table destroyed before it had its freed nodes read and the heap
// damaged at exit.
std::map<std::pair<const TDocument*, std::string>, TFileStamp>& Stamps()
{
    static auto* stamps = new std::map<std::pair<const TDocument*, std::string>, TFileStamp>;
    return *stamps;
}

bool StampOf(const char* path, TFileStamp& stamp)
{
    struct stat st {};
    if (!path || !*path || ::stat(path, &st) != 0)
        return false;
    stamp.Seconds = static_cast<long long>(st.st_mtim.tv_sec);
    stamp.Nanoseconds = static_cast<long>(st.st_mtim.tv_nsec);
    stamp.Size = static_cast<long long>(st.st_size);
    return true;
}

} // namespace

void NoteFileOnDisk(const TDocument& doc)
{
    const char* path = doc.GetDocPath();
    if (!path)
        return;
    const auto key = std::make_pair(&doc, std::string(path));
    TFileStamp stamp;
    if (StampOf(path, stamp))
        Stamps()[key] = stamp;
    else
        Stamps().erase(key);
}

bool FileChangedOnDisk(const TDocument& doc)
{
    const char* path = doc.GetDocPath();
    if (!path)
        return false;
    const auto noted = Stamps().find(std::make_pair(&doc, std::string(path)));
    TFileStamp now;
    if (noted == Stamps().end() || !StampOf(path, now))
        return false;
    return !(now == noted->second);
}

void ForgetFilesOnDisk(const TDocument& doc)
{
    auto& stamps = Stamps();
    for (auto it = stamps.lower_bound(std::make_pair(&doc, std::string())); it != stamps.end() && it->first.first == &doc;)
        it = stamps.erase(it);
}
