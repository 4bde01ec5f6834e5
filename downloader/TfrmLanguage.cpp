/*
 * Builds the dialog in which the user picks a language, and works out the names to put in it. The
 * names come from OfferedLanguageNames and go in through FillLanguages. Nothing here stores the
 * choice, so the caller has to read it from the combo box.
 */
#include "downloader/TfrmLanguage.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/TRVPanel.h"
#include "downloader/HelpCommands.h"
#include "downloader/Languages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLanguage::TfrmLanguage(QWidget* owner) : vcl::TForm(owner)
{
    setWindowTitle(TranslateGlobalText(QStringLiteral("Language")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    HelpContext = 38;
    auto* layout = new QVBoxLayout(this);
    Label2 = new QLabel(TranslateGlobalText(QStringLiteral("Languages:")), this);
    layout->addWidget(Label2);
    cmbLanguages = new QComboBox(this);
    layout->addWidget(cmbLanguages);
    RVPanel1 = new TRVPanel(this);
    RVPanel1->SetTitle(TranslateGlobalText(QStringLiteral("Warning:")));
    RVPanel1->setMinimumHeight(70);
    auto* panel = new QVBoxLayout(RVPanel1);
    panel->setContentsMargins(8, 24, 8, 8);
    Label3 = new QLabel(TranslateGlobalText(QStringLiteral("You must restart the application for changes to take effect!")),
                        RVPanel1);
    Label3->setWordWrap(true);
    panel->addWidget(Label3);
    layout->addWidget(RVPanel1);
    AddDialogButtons(*this, *layout, btnOK, btnCancel, btnHelp);
}

void TfrmLanguage::FillLanguages(const QStringList& names, const QString& selected)
{
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    cmbLanguages->clear();
    cmbLanguages->addItems(sorted);
    // The match is exact, case included, so selected must be spelled as in names; a name that is
    // not there gives -1 and leaves the combo without a selection.
    cmbLanguages->setCurrentIndex(int(sorted.indexOf(selected)));
}

QStringList OfferedLanguageNames()
{
    QStringList names;
    for (const TLanguageEntry& entry : LanguageTable) {
        if (entry.Id == 12 || entry.Id == 28)
            continue;
        const QString name = QString::fromLatin1(entry.Name);
        // The test uses the untranslated table name, so English stays in even with dictionary
        // index 0 and whatever the current language calls it.
        if (entry.DictionaryIndex != 0 || name == QLatin1String("English"))
            names.append(TranslateGlobalText(name));
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}
