// Sending files by mail through the desktop's mail program (xdg-email),
// with the results of the simple mail interface of Windows.
//
// Mail counts as available when xdg-email is found in the folders of PATH.
// Sending starts it with an argument vector (never through a shell):
//     xdg-email --attach <file 1> --attach <file 2> ... --subject <titles>
// where every file is given by its absolute path and the subject is the
// files' titles joined by ", ". xdg-email hands the message to the user's
// mail program, which shows it for the user to address and send. A mail
// program that is still running after a few seconds has taken the message.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Results.
constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

// True when a mail program can be started (xdg-email on PATH).
bool MailAvailable();

// Offers the files (paths written the Windows way) as attachments of a new
// message with the subject given. SUCCESS_SUCCESS, or:
//   MAPI_E_NOT_SUPPORTED          no mail program (xdg-email missing, or it
//                                 found no mail program to hand over to)
//   MAPI_E_ATTACHMENT_NOT_FOUND   a file is missing or not a plain file
//   MAPI_E_ATTACHMENT_OPEN_FAILURE a file cannot be read
//   MAPI_E_INSUFFICIENT_MEMORY    the mail program could not be started
//   MAPI_E_FAILURE                the mail program failed
ULONG SendMailFiles(const std::vector<std::string>& paths, const std::string& subject);

// The mail interface's entry: filePaths holds the files separated by the
// first character of delimiter; fileNames, when given, their titles in the
// same form (otherwise the paths' file names are the titles). uiParam (the
// owner window) and reserved are accepted without effect. Same results as
// SendMailFiles.
ULONG MAPISendDocuments(uintptr_t uiParam, const char* delimiter, const char* filePaths, const char* fileNames,
                        ULONG reserved);

// Splits a delimited list, dropping empty items.
std::vector<std::string> SplitMailList(const char* text, char delimiter);
