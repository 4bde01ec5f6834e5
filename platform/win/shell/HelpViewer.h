// The help window: the pages of an HTML help folder shown in a window of the
// program's own (a text browser with Contents, Back and Forward), so that
// help works under any X server, with or without a desktop.
//
// There is one help window. A page asked for while a modal dialog is open
// is shown in a window that belongs to the dialog, so the dialog does not
// block it; when the dialog closes the window stays open on its own.
#pragma once

#include <string>

class QWidget;

// Puts the help window under the help engines (SetHelpWindow of HtmlHelp.h);
// the applications that show windows call it when they start.
void InstallHelpWindow();

// Shows a page (a file URL, optionally with a fragment) in the help window,
// made on first use, and brings the window to the front. The contents page
// of the Contents button is index.html in the page's folder. False without
// a widget application or when the page's file cannot be read.
bool ShowHelpPage(const std::string& url);

// Closes the help window; nothing happens when there is none.
void CloseHelpViewer();

// What the help window shows (for tests and checks).
struct THelpViewerState {
    bool open = false;          // the window exists and is shown
    std::string url;            // the page shown, as a URL
    std::string title;          // the window's title (the page's title)
    std::string text;           // the page's plain text
    bool canGoBack = false;
    bool canGoForward = false;
};
THelpViewerState HelpViewerState();

// The help window's widget, or null when there is none.
QWidget* HelpViewerWidget();
