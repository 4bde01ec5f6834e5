// What the designer's help shows for a topic, for the tests that check that
// every command and window of the program finds a page of its own.
#pragma once

#include "designer/model/services/ShowHelp.h"
#include "platform/win/shell/HtmlHelp.h"
#include "tests/support/TestHome.h"

#include <QString>
#include <QUrl>

#include <regex>
#include <string>

namespace helptest {

// The text of an HTML page below its heading, tags taken out and blanks
// run together.
inline std::string PageText(const std::string& html)
{
    const size_t heading = html.find("</h1>");
    std::string body = heading == std::string::npos ? html : html.substr(heading + 5);
    body = std::regex_replace(body, std::regex("<[^>]*>"), " ");
    return std::regex_replace(body, std::regex("\\s+"), " ");
}

// What is wrong with the page that the program's help (HtmlHelpFileName)
// shows for a topic; empty when it is a page of its own with real text (and
// the section the topic names is there).
inline std::string PageFault(long long topic)
{
    const std::string url = HelpPageUrl(HtmlHelpFileName, topic);
    if (url.empty())
        return "no page";
    const QUrl page(QString::fromStdString(url));
    const std::string file = page.toLocalFile().toStdString();
    const std::string html = testsupport::ReadFile(file);
    if (file.size() >= 13 && file.compare(file.size() - 13, 13, "no-topic.html") == 0)
        return "the page for unknown topics";
    if (html.find("<h1>") == std::string::npos)
        return "no heading in " + file;
    const std::string text = PageText(html);
    if (text.size() < 100)
        return "too little text in " + file + ": " + text;
    if (std::regex_search(text, std::regex("\\bTopic [0-9]+\\b")))
        return "a placeholder in " + file;
    const std::string section = page.fragment().toStdString();
    if (!section.empty() && html.find("name=\"" + section + "\"") == std::string::npos)
        return "no section " + section + " in " + file;
    return std::string();
}

} // namespace helptest
