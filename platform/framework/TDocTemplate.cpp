/*
 * Creation requests are passed on to the attached document manager, so a template without one
 * answers null. Filter matching needs no manager: the path is cut to its file name, the filter
 * text is split at ';', and the patterns are tried with DocFilterMatch until one fits.
 */
#include "platform/framework/TDocTemplate.h"

#include "platform/framework/TDocManager.h"

#include <cctype>
#include <filesystem>

TDocTemplate::TDocTemplate(const char* description, const char* filter, const char* directory,
                           const char* defaultExt, DWORD flags)
    : Description(description ? description : ""),
      Filter(filter ? filter : ""),
      Directory(directory ? directory : ""),
      DefaultExt(defaultExt ? defaultExt : ""),
      Flags(flags)
{
}

TDocTemplate::~TDocTemplate()
{
    // The derived class is already destroyed here, so the factory methods must not be called
    // during the detach.
    if (DocManager)
        DocManager->DetachTemplate(*this);
}

TDocument* TDocTemplate::CreateDoc(const char* path, DWORD flags, const char* source)
{
    return DocManager ? DocManager->CreateDoc(this, path, nullptr, flags, source) : nullptr;
}

TView* TDocTemplate::CreateView(TDocument& doc, DWORD)
{
    return DocManager ? DocManager->CreateView(doc, this) : nullptr;
}

bool DocFilterMatch(const std::string& text, const std::string& pattern)
{
    // Iterative wildcard match with back-tracking to the last '*'.
    size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            // On a mismatch the last '*' takes one character more and the rest is tried again. For
            // "abbc" against "a*bc", the 'b' at index 2 fails against 'c'; the star then covers
            // index 1 and matching resumes at index 2.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool TDocTemplate::MatchesFilter(const char* path) const
{
    if (!path || !*path || Filter.empty())
        return false;
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.empty())
        return false;
    size_t start = 0;
    // For "*.lbl;*.lab" start is 0, then 6, then 12, which passes the size of 11 and ends the
    // loop.
    while (start <= Filter.size()) {
        size_t end = Filter.find(';', start);
        if (end == std::string::npos)
            end = Filter.size();
        std::string pattern = Filter.substr(start, end - start);
        while (!pattern.empty() && pattern.front() == ' ')
            pattern.erase(pattern.begin());
        while (!pattern.empty() && pattern.back() == ' ')
            pattern.pop_back();
        if (!pattern.empty() && DocFilterMatch(name, pattern))
            return true;
        start = end + 1;
    }
    return false;
}
