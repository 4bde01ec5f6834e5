// Option tokens of the designer's command line.
//
// The command line arrives as the argument vector, already split (quotes
// removed) by the shell or the starting program. An argument is an option
// token when it begins with "-" or "/" and has at least one character
// more; its option text is what follows that character. An argument that
// begins with "/" but is a path of this system (it holds a further "/", or
// it names an existing file or folder) is not an option. Every other
// argument is a file argument, taken exactly as given.
//
// Keyword tests look at option texts only, never inside file arguments, so
// a label in a folder named "jobs" or "-info" is never read as an option.
#pragma once

#include <string>
#include <vector>

// Whether argument is an option token, and its option text (empty when not).
bool IsOptionToken(const std::string& argument);
std::string OptionText(const std::string& argument);

// The option texts of the arguments, in order.
std::vector<std::string> OptionTexts(const std::vector<std::string>& arguments);

// The option text begins with keyword, case ignored.
bool OptionBeginsWith(const std::string& optionText, const char* keyword);
// The option text equals keyword, case ignored.
bool OptionEquals(const std::string& optionText, const char* keyword);

// Whether the file name of an argument ends in "." + ext, case ignored
// (HasExtension("C:\\x\\A.LBL", "lbl") is true). Dots and blanks after the
// extension do not hide it ("orders.job." and "orders.job " are command
// files): the file is then the one of that very name, which this system
// keeps apart from "orders.job".
bool HasExtension(const std::string& fileArgument, const char* ext);
