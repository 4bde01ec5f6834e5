// Translated forms: every translated window of the downloader derives from
// TMultiLangForm, which gives the form the desktop's interface font, routes
// its help requests to HTML Help and runs the texts of the form through the
// program's dictionary when the form is created.
//
// The dictionary is the data module's; the data module publishes it here
// (SetDataDictionary) when it is created, so these shared units need not
// know the program's data module.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/Multilizer.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

// The data module's dictionary, or null while there is no data module.
vcl::TIvBinaryDictionary* DataDictionary();
void SetDataDictionary(vcl::TIvBinaryDictionary* dictionary);

class TMultiLangForm : public vcl::TForm {
public:
    // Creates a form of class F (whose constructor builds its design) and
    // then makes it a translated form: AdjustFormFont; the data module's
    // dictionary must exist (the assertion "Data dictionary is nil!" is
    // raised and the form deleted otherwise); FormHelp becomes the form's
    // help handler; the translator is made with mirroring off and the
    // properties "Caption", "Title", "Description", "Hint", "DisplayLabel",
    // "Text", "Categories.Strings" and "Pages", bound to the dictionary, and
    // translates the form once.
    template <class F, class... A>
    static F* Create(QWidget* owner, A&&... args)
    {
        F* form = new F(owner, std::forward<A>(args)...);
        try {
            form->AfterConstruction();
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    }

    ~TMultiLangForm() override;

    vcl::TIvBinaryDictionary* dictionary = nullptr;
    vcl::TIvTranslator* translator = nullptr;

    // A text through the form's translator's dictionary; unchanged when the
    // form has no translator. TranslateString is the same under the name the
    // main window uses.
    QString TranslateText(const QString& text) const;
    QString TranslateString(const QString& text) const { return TranslateText(text); }
    // A message text with places ("%s", "%0:s"): translated first, then
    // filled, so the dictionary holds the text with its places.
    QString TranslateFormat(const QString& text, std::initializer_list<QString> args) const;

    // Translates caption and text and shows the application's message box
    // with the Windows flags; answers the button chosen.
    int TranslatedMessageBox(const QString& text, const QString& caption, UINT flags) const;

    // The help handler: a context-help request (HELP_CONTEXT) opens the topic
    // through HTML Help with the application's help file, or the topic
    // 9999999 when the file has no window for it. Other commands, or no HTML
    // Help, do nothing. Always answers that it handled the request.
    bool FormHelp(UINT command, intptr_t data);

protected:
    explicit TMultiLangForm(QWidget* owner);
    // What Create does once the form's design is built.
    void AfterConstruction();
};

// The properties every translated form translates.
QStringList MultiLangTranslatedProperties();

// The topic help shows when the file has none for the context asked for.
constexpr intptr_t FormHelpFallbackContext = 9999999;

// Gives the form the desktop's interface font at the size it was designed
// in; a form already in that font keeps it.
void AdjustFormFont(QWidget* form);

// The same translations through the data module's dictionary, for code
// without a form (the text unchanged when there is no dictionary).
QString TranslateGlobalText(const QString& text);
QString TranslateGlobalFormat(const QString& text, std::initializer_list<QString> args);
int GlobalTranslatedMessageBox(const QString& text, const QString& caption, UINT flags);
