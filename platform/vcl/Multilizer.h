// The translation components of the downloader's component library: a
// dictionary that loads a dictionary file and translates a text into its
// current language, and a translator that walks a form's components and
// translates their text properties through a dictionary.
//
// The dictionary file is our own plain text form (docs/downloader-dictionary.md):
// UTF-8 lines, each English source text followed by its translations, one
// per dictionary index. Index 0 is the source language: it, and any text a
// language lacks, translate to the source text itself.
#pragma once

#include "platform/vcl/Published.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

class QObject;
class QWidget;

namespace vcl {

class TIvBinaryDictionary {
public:
    // The highest dictionary index a file may use.
    static constexpr int MaxLanguageIndex = 255;
    // Files larger than this are not dictionaries; they are refused whole.
    static constexpr qsizetype MaxFileSize = 16 * 1024 * 1024;
    // At most this many problems are kept (all are counted).
    static constexpr int MaxKeptProblems = 100;

    // The file Open loads.
    QString FileName;

    // Loads FileName. A file that cannot be read leaves the dictionary
    // empty (every text translates to itself) and answers false; a file
    // with bad lines is loaded without them (see Problems) and answers true.
    bool Open();
    // Parses dictionary text (the bytes of a file); false when it is refused
    // whole (too large). Replaces what was loaded before.
    bool LoadFromBytes(const QByteArray& bytes, const QString& sourceName = QStringLiteral("dictionary"));
    void Clear();

    // The current language: a dictionary index, 0 for the source language.
    // Indexes outside 0..MaxLanguageIndex count as 0.
    int Language() const { return language_; }
    void SetLanguage(int index);

    // The text in the current language; the text itself when the language
    // is 0 or the dictionary has no translation of it into that language.
    QString Translate(const QString& text) const;
    // The text in the given language, with the same fall-back.
    QString TranslateTo(const QString& text, int index) const;

    // Whether the dictionary holds a translation of text into that language.
    bool HasTranslation(const QString& text, int index) const;
    // The number of source texts, and whether a language has a name or at
    // least one translation in the file.
    int EntryCount() const { return int(entries_.size()); }
    bool HasLanguage(int index) const;
    // The name a file gives a language ("@3 German"); empty when none.
    QString LanguageName(int index) const { return names_.value(index); }

    // The lines the last load skipped, as "name:line: why" (the first
    // MaxKeptProblems of them), and how many there were in all.
    const QStringList& Problems() const { return problems_; }
    int ProblemCount() const { return problemCount_; }

private:
    void Problem(const QString& sourceName, int line, const QString& why);

    using TTranslations = QVector<std::pair<int, QString>>;
    QHash<QString, TTranslations> entries_;
    QHash<int, QString> names_;
    QVector<bool> used_ = QVector<bool>(MaxLanguageIndex + 1, false);
    int language_ = 0;
    QStringList problems_;
    int problemCount_ = 0;
};

// The translator: the names of the properties it translates are the
// component library's ("Caption", "Hint", ...); each is mapped once onto
// what stands for it on the Qt widgets (see Multilizer.cpp) and onto the
// published texts of our own components (TPublishedTexts).
class TIvTranslator {
public:
    // The translator belongs to the form: it lives as long as the form.
    explicit TIvTranslator(QWidget* form);
    ~TIvTranslator();
    TIvTranslator(const TIvTranslator&) = delete;
    TIvTranslator& operator=(const TIvTranslator&) = delete;

    // Right-to-left mirroring of the form for right-to-left languages.
    bool Mirror = false;
    // The properties translated, by name only (no component class).
    QStringList Properties;

    void SetDictionary(const TIvBinaryDictionary* dictionary) { dictionary_ = dictionary; }
    const TIvBinaryDictionary* Dictionary() const { return dictionary_; }
    QWidget* Form() const { return form_; }

    // A text through the dictionary; unchanged without one.
    QString TranslateText(const QString& text) const;
    // Translates the listed properties of the form and of every object it
    // owns (widgets, actions, menus, our components).
    void Translate();
    // The same for one object only.
    void TranslateObject(QObject* object);

    // The property names this translator knows how to map.
    static QStringList KnownProperties();

private:
    QWidget* form_;
    const TIvBinaryDictionary* dictionary_ = nullptr;
};

} // namespace vcl
