#include "designer/ui/shell/CommandLine.h"
#include "platform/util/TextUtil.h"

#include <filesystem>
#include <system_error>

bool IsOptionToken(const std::string& argument)
{
    if (argument.size() < 2)
        return false;
    if (argument[0] == '-')
        return true;
    if (argument[0] != '/')
        return false;
    // An absolute path of this system is a file argument.
    if (argument.find('/', 1) != std::string::npos)
        return false;
    std::error_code error;
    return !std::filesystem::exists(std::filesystem::path(argument), error);
}

std::string OptionText(const std::string& argument)
{
    return IsOptionToken(argument) ? argument.substr(1) : std::string();
}

std::vector<std::string> OptionTexts(const std::vector<std::string>& arguments)
{
    std::vector<std::string> texts;
    for (const std::string& argument : arguments)
        if (IsOptionToken(argument))
            texts.push_back(argument.substr(1));
    return texts;
}

bool OptionBeginsWith(const std::string& optionText, const char* keyword)
{
    const std::string_view key(keyword ? keyword : "");
    return !key.empty() && textutil::StartsWithNoCase(optionText, key);
}

bool OptionEquals(const std::string& optionText, const char* keyword)
{
    return OptionBeginsWith(optionText, keyword) && optionText.size() == std::string(keyword).size();
}

bool HasExtension(const std::string& fileArgument, const char* ext)
{
    const size_t end = fileArgument.find_last_not_of(". ");
    if (end == std::string::npos)
        return false;
    const std::string name = fileArgument.substr(0, end + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos && separator > dot)
        return false;
    return OptionEquals(name.substr(dot + 1), ext);
}
