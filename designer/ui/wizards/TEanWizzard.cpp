/*
 * Runs a paged dialog that builds the contents of a GS1-128 barcode from application identifiers
 * and their values. Rec holds the page state: ReadControls fills it from the controls and
 * WriteControls shows it again, so handlers read first, change Rec or Data, then write. An add or
 * edit works on a separate object in Current while the pages advance; NextClicked stores it once
 * the flow arrives back at PageList. After an add the object belongs to Data, and after an edit it
 * is copied over the old entry and deleted. Lines mirrors Data and must be rebuilt whenever
 * entries are added, removed or reordered, before UpdateTexts walks it.
 */
#include "designer/ui/wizards/TEanWizzard.h"
#include "designer/model/services/MessageIds.h"

#include "components/lgood/TGlyphButtonXP.h"
#include "components/lgood/TNumEdit.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cctype>

namespace {

// The constructor passes the count 7 with this table and EanSections, so a new page has to extend
// both tables and that count. The section names are also the keys given to GetParent there, and
// must match letter for letter.
const tagCATEGORYDEF EanPages[7] = {
    {0, "IDSEC_EANW_GENERAL", 7541, {}, 0},  {1, "IDSEC_EANW_APPIDS", 7544, {}, 0},
    {2, "IDSEC_EANW_CALCCD", 7542, {}, 0},   {3, "IDSEC_EANW_VARIABLE", 7543, {}, 0},
    {4, "IDSEC_EANW_VALUE", 7850, {}, 0},    {5, "IDSEC_EANW_PROMPT", 7544, {}, 0},
    {6, "IDSEC_EANW_MULTIPLIER", 7544, {}, 0},
};
const tagV3WIZSECTION EanSections[7] = {{1450, 1451, 0}, {1452, 1453, 0}, {1454, 1455, 0}, {1456, 1457, 0},
                                         {1458, 1459, 0}, {1460, 1461, 0}, {1462, 1463, 0}};
const int EanPictures[8] = {1532, 1535, 1567, 1565, 1533, 1534, 1566, 1568};

std::string EanText(UINT id)
{
    std::string t;
    LoadStringById(nullptr, id, t);
    return t;
}

// Creates a control with the framework's own data transfer switched off, because values travel
// through ReadControls and WriteControls instead.
template <typename T, typename... A>
T* Make(A&&... args)
{
    T* control = new T(std::forward<A>(args)...);
    control->DisableTransfer();
    return control;
}

void Check(TRadioButton* radio, bool on)
{
    radio->SetCheck(on ? BF_CHECKED : BF_UNCHECKED);
}

void FillList(TListBox* list, const std::vector<std::string>& items, int select)
{
    list->ClearList();
    for (const std::string& item : items)
        list->AddString(item.c_str());
    // A selection outside the list becomes -1, which leaves no line selected. An empty list
    // therefore ends up without a selection whatever index was passed.
    list->SetSelIndex(select >= 0 && select < int(items.size()) ? select : -1);
}

// True when both identifiers are parts and share a Group value. Null pointers and plain entries
// give false, so callers can pass the result of GetAppID or a missing predecessor without testing
// it.
bool SameGroupPart(const TAppID* a, const TAppID* b)
{
    return a && b && a->SubEntry && b->SubEntry && a->Group == b->Group;
}

} // namespace

// Replaces %s, %d and %i by the arguments in order, all as ready text, and %% by a single percent
// sign. A placeholder without an argument yields nothing: "%s %d" with the one argument "a" gives
// "a ". Other sequences, such as %5d or a percent sign at the very end, are copied as they stand.
// Inserted text is not scanned again, so a percent sign inside an argument is harmless to the
// result.
std::string FormatMessageText(const std::string& format, const std::vector<std::string>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd' || c == 'i') {
                if (next < args.size())
                    out += args[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// The list notifications 0x64 and 0x65 reach the same handlers as the Add and Delete buttons. The
// radios bound to CmNothing need no action at the click, since GetNextPage reads their state when
// the page is left.
DEFINE_RESPONSE_TABLE1(TEanWizzard, TWizzard)
    EV_COMMAND(TEanWizzard::IdAdd, CmAdd),
    EV_CHILD_NOTIFY(TEanWizzard::IdList, 0x64, CmAdd),
    EV_COMMAND(TEanWizzard::IdEdit, CmEdit),
    EV_CHILD_NOTIFY(TEanWizzard::IdList, LBN_DBLCLK, CmEdit),
    EV_COMMAND(TEanWizzard::IdDelete, CmDelete),
    EV_CHILD_NOTIFY(TEanWizzard::IdList, 0x65, CmDelete),
    EV_CHILD_NOTIFY(TEanWizzard::IdList, LBN_SELCHANGE, CmListSelection),
    EV_CHILD_NOTIFY(TEanWizzard::IdCatalogue, LBN_SELCHANGE, CmCatalogue),
    EV_CHILD_NOTIFY(TEanWizzard::IdCatalogue, LBN_DBLCLK, CmCatalogueNext),
    EV_COMMAND(TEanWizzard::IdCalculated, CmInformation),
    EV_COMMAND(TEanWizzard::IdEntered, CmInformation),
    EV_CHILD_NOTIFY(TEanWizzard::IdOpenSeparator, EN_KILLFOCUS, CmSeparators),
    EV_CHILD_NOTIFY(TEanWizzard::IdCloseSeparator, EN_KILLFOCUS, CmSeparators),
    EV_COMMAND(TEanWizzard::IdFixed, CmNothing),
    EV_COMMAND(TEanWizzard::IdAsked, CmNothing),
    EV_COMMAND(TEanWizzard::IdSourceUnused, CmNothing),
    EV_COMMAND(TEanWizzard::IdMoveUp, CmMoveUp),
    EV_COMMAND(TEanWizzard::IdMoveDown, CmMoveDown),
    EV_COMMAND(TEanWizzard::IdFinish, CmFinishButton),
    EV_COMMAND(TEanWizzard::IdNoCounting, CmCounting),
    EV_COMMAND(TEanWizzard::IdCountUp, CmCounting),
    EV_COMMAND(TEanWizzard::IdCountDown, CmCounting),
    EV_CHILD_NOTIFY(TEanWizzard::IdExtraList, LBN_SELCHANGE, CmExtra),
END_RESPONSE_TABLE;

TEanWizzard::TEanWizzard(TWindow* parent, TLabelContext* label, TEanWizData& data)
    : TWizzard(parent, EanPages, EanSections, 7, EanPictures, nullptr, 44, nullptr), Label(label), Data(data)
{
    SetHelpTopic(65);
    TWindow* list = GetParent("IDSEC_EANW_GENERAL");
    TWindow* catalogue = GetParent("IDSEC_EANW_APPIDS");
    TWindow* check = GetParent("IDSEC_EANW_CALCCD");
    TWindow* source = GetParent("IDSEC_EANW_VARIABLE");
    TWindow* value = GetParent("IDSEC_EANW_VALUE");
    TWindow* prompt = GetParent("IDSEC_EANW_PROMPT");
    TWindow* extra = GetParent("IDSEC_EANW_MULTIPLIER");
    List = Make<TListBox>(list, IdList);
    UpButton = Make<TGlyphButtonXP>(list, IdMoveUp, "Up", 0, 0, 0, 0);
    DownButton = Make<TGlyphButtonXP>(list, IdMoveDown, "Down", 0, 0, 0, 0);
    OpenEdit = Make<TEdit>(list, IdOpenSeparator, 2u);
    CloseEdit = Make<TEdit>(list, IdCloseSeparator, 2u);
    ReadableEdit = Make<TEdit>(list, IdReadable, 255u);
    CatalogueList = Make<TListBox>(catalogue, IdCatalogue);
    CalculatedRadio = Make<TRadioButton>(check, IdCalculated, "The program calculates the check digit");
    EnteredRadio = Make<TRadioButton>(check, IdEntered, "The check digit is part of the value");
    FixedRadio = Make<TRadioButton>(source, IdFixed, "Fixed value");
    AskedRadio = Make<TRadioButton>(source, IdAsked, "Asked when printing");
    ValueEdit = Make<TEdit>(value, IdValue, 255u);
    InfoStatic = Make<TStatic>(value, IdInfo, "");
    CharsetStatic = Make<TStatic>(value, IdCharsetInfo, "");
    PromptEdit = Make<TEdit>(prompt, IdPrompt, 255u);
    NumericRadio = Make<TRadioButton>(prompt, IdDigits, "Digits");
    AnyRadio = Make<TRadioButton>(prompt, IdAllCharacters, "All characters");
    NoCountRadio = Make<TRadioButton>(prompt, IdNoCounting, "No counting");
    UpRadio = Make<TRadioButton>(prompt, IdCountUp, "Count up");
    DownRadio = Make<TRadioButton>(prompt, IdCountDown, "Count down");
    StepEdit = Make<TExNumEdit>(prompt, IdStep, 0, 1.0, 999.0, 1.0, 0, 0, 0);
    CountEdit = Make<TExNumEdit>(prompt, IdLabelsPerValue, 0, 1.0, 999.0, 1.0, 0, 0, 0);
    AddButton = Make<TButton>(list, IdAdd, "&Add");
    EditButton = Make<TButton>(list, IdEdit, "&Edit");
    DeleteButton = Make<TButton>(list, IdDelete, "&Delete");
    ExtraList = Make<TListBox>(extra, IdExtraList);
    ExtraStatic = Make<TStatic>(extra, IdExtraCaption, "");
    AiStatic1 = Make<TStatic>(source, IdSourceAi, "");
    FormatStatic1 = Make<TStatic>(source, IdSourceFormat, "");
    AiStatic2 = Make<TStatic>(value, IdValueAi, "");
    FormatStatic2 = Make<TStatic>(value, IdValueFormat, "");

    // Without a chosen identifier the wizard starts with the first add.
    if (Data.Count == 0) {
        // With no entries there is no list page to start on, so the same state is set up as Add
        // would create: Adding is true and Current is a fresh object that the wizard owns until
        // Data.Append accepts it.
        CurrentPage = PageCatalogue;
        Adding = true;
        Current = new TAppIDData(Label, &Data.WorkingVariables, true);
    } else {
        CurrentPage = PageList;
    }
}

TEanWizzard::~TEanWizzard()
{
    // Outside an add or edit, Current merely points at an entry held by Data and must not be
    // deleted here. The IndexOf test covers the case where the object has already been appended.
    if ((Adding || Editing) && Current && Data.IndexOf(Current) < 0)
        delete Current;
    Destroy(2);
}

int TEanWizzard::Execute()
{
    return TWizzard::Execute();
}

// ---------------------------------------------------------------- controls

void TEanWizzard::ReadControls()
{
    // Until WriteControls has run once the controls hold nothing useful, and reading them would
    // overwrite the values prepared in Rec.
    if (!IsWindow() || !ControlsLoaded)
        return;
    Rec.OpenSeparator = OpenEdit->GetText();
    Rec.CloseSeparator = CloseEdit->GetText();
    Rec.ListSelection = List->GetSelIndex();
    Rec.CatalogueSelection = CatalogueList->GetSelIndex();
    // Testing the opposite radio gives a default: when neither button is checked, the check digit
    // counts as calculated. The fixed value and the digits choice below work the same way.
    Rec.CheckDigitCalculated = !EnteredRadio->IsChecked();
    Rec.FixedValue = !AskedRadio->IsChecked();
    Rec.Value = ValueEdit->GetText();
    Rec.Prompt = PromptEdit->GetTextW();
    Rec.Numeric = !AnyRadio->IsChecked();
    Rec.Counting = UpRadio->IsChecked() ? 1 : DownRadio->IsChecked() ? 2 : 0;
    Rec.Step = StepEdit->GetIntValue();
    Rec.LabelsPerValue = CountEdit->GetIntValue();
    // No selection (-1) is stored as 0, because the number goes on to become the ExtraValue of the
    // entry.
    Rec.ExtraSelection = std::max(0, ExtraList->GetSelIndex());
}

void TEanWizzard::WriteControls()
{
    if (!IsWindow())
        return;
    // From here on ReadControls takes its values from the controls, so a change made to Rec alone
    // is lost at the next read unless WriteControls ran in between.
    ControlsLoaded = true;
    std::vector<std::string> lines;
    for (const TLine& line : Lines)
        lines.push_back(line.Text);
    FillList(List, lines, Rec.ListSelection);
    OpenEdit->SetText(Rec.OpenSeparator);
    CloseEdit->SetText(Rec.CloseSeparator);
    // This field is output: ReadControls does not read it back, and its text comes from
    // UpdateTexts.
    ReadableEdit->SetText(Rec.ReadableText);
    FillList(CatalogueList, CatalogueTexts, Rec.CatalogueSelection);
    Check(CalculatedRadio, Rec.CheckDigitCalculated);
    Check(EnteredRadio, !Rec.CheckDigitCalculated);
    Check(FixedRadio, Rec.FixedValue);
    Check(AskedRadio, !Rec.FixedValue);
    // The limit is one more than ValueLimit, kept between 1 and 255. A maximum of 18 gives 19, and
    // anything from 254 upwards gives 255, the size ValueEdit was created with.
    ValueEdit->SetTextLimit(UINT(std::clamp(ValueLimit, 0, 254) + 1));
    ValueEdit->SetText(Rec.Value);
    InfoStatic->SetText(InfoText.c_str());
    CharsetStatic->SetText(CharsetText.c_str());
    PromptEdit->SetTextW(Rec.Prompt);
    Check(NumericRadio, Rec.Numeric);
    Check(AnyRadio, !Rec.Numeric);
    AnyRadio->EnableWindow(Rec.AnyCharactersEnabled);
    Check(NoCountRadio, Rec.Counting == 0);
    Check(UpRadio, Rec.Counting == 1);
    Check(DownRadio, Rec.Counting == 2);
    StepEdit->SetValue(Rec.Step);
    CountEdit->SetValue(Rec.LabelsPerValue);
    // Step and labels per value mean something only while counting is on, so both fields are
    // disabled for counting 0.
    StepEdit->EnableWindow(Rec.Counting != 0);
    CountEdit->EnableWindow(Rec.Counting != 0);
    FillList(ExtraList, ExtraItems, Rec.ExtraSelection);
    ExtraStatic->SetText(ExtraCaption.c_str());
    AiStatic1->SetText(AppIdLine.c_str());
    AiStatic2->SetText(AppIdLine.c_str());
    FormatStatic1->SetText(FormatLine.c_str());
    FormatStatic2->SetText(FormatLine.c_str());
    const bool entry = Rec.ListSelection >= 0 && Rec.ListSelection < int(Lines.size());
    EditButton->EnableWindow(entry);
    DeleteButton->EnableWindow(entry);
}

// ---------------------------------------------------------------- start

int TEanWizzard::CatalogueLineOf(int32_t id) const
{
    for (size_t i = 0; i < Catalogue.size(); ++i)
        if (Catalogue[i]->ID == id)
            return int(i);
    // Parts of a group are left out of Catalogue, so a part's id ends here with -1.
    return -1;
}

void TEanWizzard::SetupWindow()
{
    TWizzard::SetupWindow();
    HideCheckBoxes(true, true);
    DisableCheckBoxes(true, true);
    // SeparatorsChanged ignores its notifications until this is set, apart from reading the
    // controls.
    Ready = true;
    Title = EanText(1212);
    SetCaption(Title.c_str());
    // The catalogue: plain entries and group heads, never parts.
    Catalogue.clear();
    CatalogueTexts.clear();
    const std::string groupWord = EanText(8015);
    for (const auto& entry : AppIDList) {
        if (entry->SubEntry)
            continue;
        std::string line = std::string(entry->AppID) + "\t";
        if (entry->HasGroup())
            line += groupWord + " - ";
        line += entry->Description;
        // Catalogue borrows the pointers, AppIDList keeps the ownership. Both vectors grow in
        // step, so one list index finds the text and its entry.
        Catalogue.push_back(entry.get());
        CatalogueTexts.push_back(line);
    }
    ExtraItems.assign(AppIDMultiplierTexts, AppIDMultiplierTexts + 10);
    Rec.ExtraSelection = 0;
    RebuildLines(nullptr);
    Rec.Step = Rec.LabelsPerValue = 1;
    // A separator of 0 in Data means there is none and appears as an empty field.
    Rec.OpenSeparator = Data.OpenSeparator ? std::string(1, Data.OpenSeparator) : std::string();
    Rec.CloseSeparator = Data.CloseSeparator ? std::string(1, Data.CloseSeparator) : std::string();
    // This call writes the prepared Rec to the controls. It has to come before
    // ListSelectionChanged and CountingChanged, which begin by reading the controls and would
    // otherwise replace the values just set.
    ChangeProperty();
    ListSelectionChanged();
    UpdateTexts();
    CountingChanged();
    // An SSCC barcode starts on the SSCC group.
    if (Data.SSCCMode && CurrentPage == PageCatalogue && Adding) {
        Rec.CatalogueSelection = CatalogueLineOf(AppIDGroupHeadOffset + 1);
        // CatalogueChoice reads the selection from the list box again, so the new selection must
        // be shown there first.
        WriteControls();
        CatalogueChoice();
        NextClicked();
    }
}

// Rebuilds the visible lines from Data and selects the one belonging to the given entry; null or
// an unknown entry leaves nothing selected. Entries without an identifier are skipped, so a line
// number is not always an index into Data.Entries. Other methods therefore go through the Entry
// pointer of the line.
void TEanWizzard::RebuildLines(const TAppIDData* select)
{
    Lines.clear();
    Rec.ListSelection = -1;
    for (int i = 0; i < Data.Count; ++i) {
        TAppIDData* entry = Data.Entries[size_t(i)];
        const TAppID* id = entry ? entry->GetAppID() : nullptr;
        if (!id)
            continue;
        if (entry == select)
            Rec.ListSelection = int(Lines.size());
        Lines.push_back({id->Description, entry});
    }
}

// ---------------------------------------------------------------- base operations

tagWIZTOP_CONTROL TEanWizzard::GetV3Controls(int page)
{
    tagWIZTOP_CONTROL controls = TWizzard::GetV3Controls(page);
    const TAppID* id = Current ? Current->GetAppID() : nullptr;
    // The extra page serves two purposes and gets different heading ids when the identifier asks
    // for a length instead of a multiplier.
    if (page == PageExtra && id && id->UseLength) {
        controls.TitleId = 1464;
        controls.TextId = 1465;
    }
    return controls;
}

// Decides the page order. An identifier with multiplier and check digit goes catalogue, extra,
// check digit, source, then value or prompt, and back to the list; one with neither goes from the
// catalogue straight to the source page. The controls are read first because the step after
// PageSource depends on the radio just chosen.
int TEanWizzard::GetNextPage(int page)
{
    ReadControls();
    const TAppID* id = Current ? Current->GetAppID() : nullptr;
    switch (page) {
    case PageList:
        if (Adding)
            return PageCatalogue;
        if (Editing) {
            // The identifier of a group part is fixed by its group, so editing one skips the
            // catalogue.
            if (id && id->SubEntry)
                return id->CheckDigit ? PageCheckDigit : PageSource;
            return PageCatalogue;
        }
        return PageList;
    case PageCatalogue:
    case PageExtra:
        if (!id)
            return PageCatalogue;
        if (page == PageCatalogue && id->UseMultiplier)
            return PageExtra;
        return id->CheckDigit ? PageCheckDigit : PageSource;
    case PageCheckDigit: return PageSource;
    case PageSource: return Rec.FixedValue ? PageValue : PagePrompt;
    // The value and prompt pages both lead back to the list, which NextClicked takes as the sign
    // that the add or edit is complete.
    default: return PageList;
    }
}

void TEanWizzard::SaveUsage()
{
    // The flag is stored inverted: a ticked box clears WizardGs1128 and an empty one sets it.
    // Other bits of WizardUsageFlags keep their values.
    if (UsageCheckBox->IsChecked())
        DeskTop.WizardUsageFlags &= ~WizardGs1128;
    else
        DeskTop.WizardUsageFlags |= WizardGs1128;
    DeskTop.SavePreferences(false);
}

bool TEanWizzard::CanFinish()
{
    return Data.Count > 0;
}

bool TEanWizzard::CanGoNext()
{
    // The list page has no successor of its own. Add and Edit must set their flag before calling
    // NextClicked, or the page could not be left.
    if (CurrentPage == PageList)
        return Adding || Editing;
    if (CurrentPage == PageCatalogue) {
        // The live selection is asked because Rec may lag behind a click until the next
        // ReadControls.
        if (IsWindow() && ControlsLoaded)
            return CatalogueList->GetSelIndex() >= 0;
        return Rec.CatalogueSelection >= 0;
    }
    return true;
}

bool TEanWizzard::CanGoBack()
{
    // During the first add there are no entries, hence no list to go back to.
    return !(CurrentPage == PageCatalogue && Data.Count == 0);
}

void TEanWizzard::ChangeProperty()
{
    TWizzard::ChangeProperty();
    const TAppID* id = Current ? Current->GetAppID() : nullptr;
    if (CurrentPage == PageExtra && Current && id) {
        // UseLength has to be tested before UseMultiplier. GetNextPage opens this page for
        // UseMultiplier identifiers, so an identifier showing the length texts has both set.
        if (id->UseLength) {
            ExtraItems.assign(AppIDLengthTexts, AppIDLengthTexts + 10);
            ExtraCaption = EanText(7585) + ":";
        } else if (id->UseMultiplier) {
            ExtraItems.assign(AppIDMultiplierTexts, AppIDMultiplierTexts + 10);
            ExtraCaption = EanText(7874) + ":";
        }
    }
    if ((CurrentPage == PageSource || CurrentPage == PageValue) && Current) {
        AppIdLine = id ? "AI " + std::string(id->AppID) + ": " + id->Description : std::string();
        FormatLine = id ? EanText(32599) + " " + id->Format : std::string();
    }
    std::string caption = Title;
    // For an identifier "01" the caption becomes the title followed by "    [AI 01]". On the list
    // page the plain title returns.
    if (CurrentPage > PageList && Current && id)
        caption += "    [AI " + std::string(id->AppID) + "]";
    if (IsWindow())
        SetCaption(caption.c_str());
    WriteControls();
}

// ---------------------------------------------------------------- page procedures

void TEanWizzard::ListSelectionChanged()
{
    ReadControls();
    if (CurrentPage != PageList)
        return;
    const int sel = Rec.ListSelection;
    const bool entry = sel >= 0 && sel < int(Lines.size()) && Lines[size_t(sel)].Entry;
    // In an add or edit, Current is the wizard's own working object, and redirecting it would lose
    // that object. Otherwise it simply follows the selected line and points into Data.
    if (!Adding && !Editing)
        Current = entry ? Lines[size_t(sel)].Entry : nullptr;
    if (IsWindow()) {
        EditButton->EnableWindow(entry);
        DeleteButton->EnableWindow(entry);
    }
}

void TEanWizzard::CatalogueChoice()
{
    ReadControls();
    const int sel = Rec.CatalogueSelection;
    if (sel < 0 || sel >= int(Catalogue.size()) || !Current)
        return;
    TAppID* entry = Catalogue[size_t(sel)];
    TAppID* use = entry;
    // A group head is never stored in an entry itself. Choosing one starts its first part, and
    // CommitAdd then leads through the others. PartIndex counts from 1, so 1 stands for
    // PartIDs[0]; the lengths noted for an earlier group are cleared.
    if (entry->HasGroup()) {
        CurrentGroup = entry;
        PartIndex = 1;
        PartLengths.fill(0);
        PartSum = 0;
        use = entry->PartIDs.empty() ? nullptr : FindAppID(entry->PartIDs.front());
        if (!use)
            return;
    } else {
        // A plain identifier must also cancel a group chosen before it, or CommitAdd would go on
        // asking for that group's parts.
        CurrentGroup = nullptr;
        PartIndex = 0;
    }
    Current->AppIdNumber = use->ID;
    UpdateInformation();
    WriteControls();
    // Whether Next is allowed depends on the catalogue selection, so the buttons are refreshed as
    // well.
    UpdateButtons();
}

void TEanWizzard::ExtraSelectionChanged()
{
    ReadControls();
    if (!Current)
        return;
    // The extra value feeds into AppIDMaximum, so the length limit and the info text have to be
    // worked out again.
    Current->ExtraValue = Rec.ExtraSelection;
    UpdateInformation();
    WriteControls();
}

void TEanWizzard::SeparatorsChanged()
{
    ReadControls();
    if (!Ready)
        return;
    // Just the first character counts; an empty field is stored as 0, which UpdateTexts treats as
    // no separator.
    Data.OpenSeparator = Rec.OpenSeparator.empty() ? 0 : Rec.OpenSeparator[0];
    Data.CloseSeparator = Rec.CloseSeparator.empty() ? 0 : Rec.CloseSeparator[0];
    UpdateTexts();
}

// Reading and writing back looks idle, but WriteControls enables or disables the step and count
// fields from the counting choice just read.
void TEanWizzard::CountingChanged()
{
    ReadControls();
    WriteControls();
}

// Works out the length limit, the permitted characters and the info texts for the current
// identifier. Apart from the validator on ValueEdit the results go to Rec and text members, so
// they become visible with the next WriteControls.
void TEanWizzard::UpdateInformation()
{
    const TAppID* id = Current ? Current->GetAppID() : nullptr;
    if (!id)
        return;
    const int maximum = AppIDMaximum(*id, Current->ExtraValue, Rec.CheckDigitCalculated);
    const TFormat* format = nullptr;
    std::string kind;
    if (id->IsNumeric()) {
        format = Label ? FindFormatById(Label->GetFormats(), 1) : nullptr;
        // A numeric identifier leaves no choice: digits are preset and the radio for all
        // characters is disabled.
        Rec.Numeric = true;
        Rec.AnyCharactersEnabled = false;
        kind = EanText(7834);
    } else {
        format = Label ? FindFormatById(Label->GetFormats(), 0) : nullptr;
        Rec.AnyCharactersEnabled = true;
        Rec.Numeric = false;
        kind = EanText(7835);
    }
    if (format && IsWindow())
        format->AttachValidator(*ValueEdit, false, false, false);
    const int formatId = id->IsNumeric() ? 1 : 0;
    std::string formatName = "unknown";
    if (format)
        formatName = EanText(UINT(7598 + formatId));
    // A strict identifier demands the exact length, so the words for a mere upper limit are left
    // out.
    const std::string upTo = AppIDIsStrict(*id) ? std::string() : EanText(1209);
    InfoText = FormatMessageText(EanText(1208), {upTo, std::to_string(maximum), kind});
    // With upTo empty the text may begin with blanks, which are cut here. If it consists of
    // nothing but blanks, the whole text is removed.
    InfoText.erase(0, InfoText.find_first_not_of(' ') == std::string::npos ? InfoText.size()
                                                                            : InfoText.find_first_not_of(' '));
    std::transform(formatName.begin(), formatName.end(), formatName.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    CharsetText = FormatMessageText(EanText(7836), {formatName});
    ValueLimit = maximum;
}

// Joins the entries into two texts. DataText receives the values alone, the readable text also the
// identifiers: with separators ( and ), identifier 01 and value 123 give "(01)123". Both are
// rebuilt from Lines, so RebuildLines has to run before this after a change to the entries.
void TEanWizzard::UpdateTexts()
{
    std::string data, readable;
    const TAppID* previous = nullptr;
    for (const TLine& line : Lines) {
        const TAppIDData* entry = line.Entry;
        const TAppID* id = entry ? entry->GetAppID() : nullptr;
        if (!id)
            break;
        // Neighbouring parts of one group share a single prefix. Three parts with identifier 00
        // print it before the first and then run their values together.
        if (!SameGroupPart(previous, id)) {
            if (Data.OpenSeparator)
                readable += Data.OpenSeparator;
            readable += id->AppID;
            // The extra value becomes the last digit of the printed identifier: 310 with the value
            // 2 reads 3102.
            if (id->UseMultiplier)
                readable += std::to_string(entry->ExtraValue);
            if (Data.CloseSeparator)
                readable += Data.CloseSeparator;
        }
        const TPromptVar* v = entry->Variable;
        // A value asked for at print time is not known yet, so a sample stands in for it in both
        // texts.
        const std::string value = v && v->DefaultType == DefaultFixed ? v->DefaultValue.narrow()
                                                                      : AppIDSampleValue(*id, entry->ExtraValue);
        data += value;
        readable += value;
        previous = id;
    }
    Data.DataText = data;
    Data.ReadableText = readable;
    Rec.ReadableText = readable;
    UpdateInformation();
    WriteControls();
}

// Fills Rec from Current, the counterpart of SavePages. Fields that belong to the unused kind of
// value are reset, so nothing from an earlier entry shows on the other page.
void TEanWizzard::LoadCurrent()
{
    if (!Current)
        return;
    const int line = CatalogueLineOf(Current->AppIdNumber);
    Rec.CatalogueSelection = line >= 0 ? line : Catalogue.empty() ? -1 : 0;
    Rec.CheckDigitCalculated = Current->CheckDigitCalculated != 0;
    Rec.ExtraSelection = Current->ExtraValue;
    const TPromptVar* v = Current->Variable;
    if (!v || v->DefaultType == DefaultFixed) {
        Rec.FixedValue = true;
        Rec.Value = v ? v->DefaultValue.narrow() : std::string();
        Rec.Prompt.clear();
        Rec.Step = Rec.LabelsPerValue = 1;
        Rec.Counting = 0;
    } else {
        Rec.FixedValue = false;
        Rec.Value.clear();
        Rec.Prompt = v->WholePrompt().wide();
        // The numbers 0, 1 and 2 stand for no counting, up and down, as in ReadControls and
        // SavePages.
        Rec.Counting = v->IncrementType == IncrementNone ? 0 : v->IncrementType == IncrementUp ? 1 : 2;
        Rec.Step = v->StepInfo.StepInt;
        Rec.LabelsPerValue = v->Count;
    }
    Rec.Numeric = v && v->FormatID == 1;
    UpdateInformation();
    WriteControls();
}

// Writes the pages into Current and its variable. Without an identifier, a variable or a catalogue
// selection it leaves both unchanged.
void TEanWizzard::SavePages()
{
    const TAppID* id = Current ? Current->GetAppID() : nullptr;
    if (!id || !Current->Variable || Rec.CatalogueSelection < 0)
        return;
    TPromptVar& v = *Current->Variable;
    // The radio counts only for identifiers that have a check digit; for the rest the default
    // "calculated" in Rec is ignored.
    const bool calculated = id->CheckDigit && Rec.CheckDigitCalculated;
    Current->CheckDigitCalculated = calculated ? 1 : 0;
    Current->ExtraValue = id->UseMultiplier ? Rec.ExtraSelection : 0;
    v.Length = AppIDMaximum(*id, Current->ExtraValue, calculated);
    v.LongName = id->Description + std::to_string(v.ID);
    if (Rec.FixedValue) {
        v.DefaultType = DefaultFixed;
        v.DefaultValue = Rec.Value;
        v.FixedLength = AppIDIsStrict(*id);
        // For a strict identifier the length follows the value entered, while other values keep
        // the maximum from AppIDMaximum as their length.
        if (v.FixedLength)
            v.Length = int32_t(Rec.Value.size());
        v.FormatID = id->IsNumeric() ? 1 : 0;
    } else {
        v.DefaultType = DefaultNone;
        // The prompt whole, its 8-bit form beside it.
        v.KeptPrompt = TLumoContents(Rec.Prompt);
        v.Prompt = v.KeptPrompt.narrow();
        v.IncrementType = Rec.Counting == 0 ? IncrementNone : Rec.Counting == 1 ? IncrementUp : IncrementDown;
        // Step and labels per value are raised to at least 1, so an empty or zero field cannot
        // produce a count that stands still.
        v.StepInfo.StepInt = std::max(1, Rec.Step);
        v.Count = std::max(1, Rec.LabelsPerValue);
        v.FixedLength = AppIDIsStrict(*id);
        // A numeric identifier always takes the digits format; otherwise the user's choice
        // decides.
        v.FormatID = id->IsNumeric() || Rec.Numeric ? 1 : 0;
    }
    // Called last, when format id, length and default value are settled.
    v.UpdateFormat();
}

// ---------------------------------------------------------------- Next and Back

void TEanWizzard::RefuseValue(int detailCode, const std::string& detail, int message)
{
    if (detailCode)
        ExtLumoError().AddCode(detailCode, TLumoContents(detail));
    if (IsWindow())
        ValueEdit->SetFocus();
    ShowMessageById(GetHandle(), message);
    // Stops the loop in CanClose that presses Next on the user's behalf, so the dialog stays on
    // the refused page.
    ContinueFinish = false;
}

// Checks the page being left, lets the base class move on, then stores the work if the move ended
// on the list page. Add, Edit, CommitAdd and CanClose call it too, so it must keep working without
// a real click.
void TEanWizzard::NextClicked()
{
    ReadControls();
    const TAppID* id = Current ? Current->GetAppID() : nullptr;
    if (CurrentPage == PageValue && id) {
        // The fixed value against the identifier's length.
        const int maximum = AppIDMaximum(*id, Current->ExtraValue, Rec.CheckDigitCalculated);
        const bool strict = AppIDIsStrict(*id);
        const int length = int(Rec.Value.size());
        // With a maximum of 20, a strict identifier accepts exactly 20 characters and any other
        // one 1 to 20.
        if (length == 0 || length > maximum || (strict && length != maximum)) {
            const std::string upTo = strict ? std::string() : EanText(1209);
            RefuseValue(1208,
                        "MaxLen=" + upTo + "\r\nLength=" + std::to_string(maximum) +
                            "\r\nCharacters=" + EanText(id->IsNumeric() ? 7834 : 7835),
                        1210);
            return;
        }
        if (id->SubEntry && id->Parent) {
            // A part of a group: the parts together make the group's length.
            const int groupLength = AppIDGroupLength(*id->Parent);
            if (CurrentGroup) {
                const int sum = PartLengths[1] + PartLengths[2];
                // The third part is checked against what the first two leave over. If the group
                // needs 17 and the parts have 1 and 9, it must have 7. A length of 0 means that
                // part has no fixed value noted, and the check is skipped.
                if (PartIndex == 3 && PartLengths[1] && PartLengths[2] && length + sum != groupLength) {
                    RefuseValue(1329,
                                "Length=" + std::to_string(PartLengths[2]) +
                                    "\r\nCurrentLength=" + std::to_string(groupLength - sum),
                                1327);
                    return;
                }
                if (PartIndex > 0 && PartIndex < int(PartLengths.size())) {
                    // The length is kept by part number, so returning to the page and passing it
                    // again replaces the old figure instead of adding to it.
                    PartLengths[size_t(PartIndex)] = length;
                    PartSum = 0;
                    for (int i = 1; i <= PartIndex; ++i)
                        PartSum += PartLengths[size_t(i)];
                }
            } else {
                // Outside a running group add, the other lengths come from the entries in Data.
                // Element 0 is a dummy, so the parts count from 1.
                std::vector<int> lengths(1, 0);
                bool complete = true;
                for (int i = 0; i < Data.Count && complete; ++i) {
                    const TAppIDData* e = Data.Entries[size_t(i)];
                    const TAppID* eid = e->GetAppID();
                    if (!eid || !eid->SubEntry || eid->Parent != id->Parent)
                        continue;
                    // While editing, Current is a copy, so its counterpart in Data is recognised
                    // by identifier number, not by pointer. The new length is used in place of the
                    // stored one.
                    if (e->AppIdNumber == Current->AppIdNumber) {
                        lengths.push_back(length);
                    } else {
                        const std::string other = e->Variable ? e->Variable->DefaultValue.narrow() : std::string();
                        // A part without a value makes the total unknown, so the comparison is
                        // dropped.
                        if (other.empty())
                            complete = false;
                        lengths.push_back(int(other.size()));
                    }
                }
                int total = 0;
                for (int l : lengths)
                    total += l;
                if (complete && total != groupLength) {
                    const auto at = [&](size_t i) { return std::to_string(i < lengths.size() ? lengths[i] : 0); };
                    RefuseValue(1330, "Length1=" + at(2) + "\r\nLength2=" + at(3), 1327);
                    return;
                }
            }
        }
    }
    if (CurrentPage == PagePrompt && Rec.Prompt.empty()) {
        if (IsWindow())
            PromptEdit->SetFocus();
        ShowMessageById(GetHandle(), msg::EnterPrompt);
        ContinueFinish = false;
        return;
    }
    TWizzard::NextClicked();

    if (Adding && CurrentPage == PageList) {
        // The pages must be stored before CommitAdd, which either hands Current to Data or deletes
        // it. Current must not be touched after that call.
        SavePages();
        if (!Current || !Current->GetAppID())
            return;
        CommitAdd();
        return;
    }
    if (Editing && CurrentPage == PageList) {
        Editing = false;
        SavePages();
        const int sel = Rec.ListSelection;
        if (sel >= 0 && sel < int(Lines.size()) && Lines[size_t(sel)].Entry) {
            // The edited copy is written over the existing object, so pointers to the entry held
            // by Data stay valid.
            TAppIDData* entry = Lines[size_t(sel)].Entry;
            *entry = *Current;
            delete Current;
            Current = nullptr;
            RebuildLines(entry);
        }
        History.clear();
        UpdateTexts();
        ChangeProperty();
    }
}

// Hands the finished entry to Data and, within a group, starts the next part at once. Returns
// false when no slot was free.
bool TEanWizzard::CommitAdd()
{
    if (!Data.Append(Current)) {
        // All slots are used: the new entry is dropped.
        delete Current;
        Current = nullptr;
        // Dropping the group as well ends the sequence. Add checks for a free slot just once, so a
        // group of three started with one slot left fails here at its second part.
        Adding = false;
        CurrentGroup = nullptr;
        PartIndex = 0;
        History.clear();
        ShowMessageById(GetHandle(), TooManyIdentifiersMessage);
        ContinueFinish = false;
        ChangeProperty();
        return false;
    }
    RebuildLines(Current);
    Adding = false;
    History.clear();
    UpdateTexts();
    ChangeProperty();
    if (!CurrentGroup)
        return true;
    // PartIndex counts from 1, so as an index it names the following part. For three parts, 1
    // leads to PartIDs[1], 2 to PartIDs[2], and 3 is past the end and finishes the group.
    const TAppID* next = PartIndex < int(CurrentGroup->PartIDs.size())
                             ? FindAppID(CurrentGroup->PartIDs[size_t(PartIndex)])
                             : nullptr;
    if (!next) {
        CurrentGroup = nullptr;
        PartIndex = 0;
        return true;
    }
    // The group's next part.
    Adding = true;
    Current = new TAppIDData(Label, &Data.WorkingVariables, true);
    LoadCurrent();
    // This first step goes from the list to the catalogue. The part's identifier is then set
    // directly, and the second step leaves the catalogue for the check digit or source page.
    // CatalogueChoice must not be used here, as it would restart the group at its first part.
    NextClicked();
    Current->AppIdNumber = next->ID;
    ++PartIndex;
    UpdateInformation();
    NextClicked();
    return true;
}

void TEanWizzard::PrevClicked()
{
    ReadControls();
    // Back on the list page leaves the whole wizard, and so needs the same checks as finishing.
    if (CurrentPage == PageList) {
        if (!CanClose())
            return;
        SaveUsage();
        EndDialog(ResultBack);
        return;
    }
    TWizzard::PrevClicked();
    if (CurrentPage != PageList)
        return;
    // Arriving at the list by Back gives up the work in progress. Current is still the wizard's
    // own object and is deleted; in an edit the original entry stays as it was.
    if (Adding) {
        delete Current;
        Current = nullptr;
        Rec.ListSelection = -1;
        Adding = false;
        ChangeProperty();
    } else if (Editing) {
        delete Current;
        Current = nullptr;
        Editing = false;
        ChangeProperty();
    }
}

void TEanWizzard::CancelClicked()
{
    // With an empty list there is nothing to return to, so Cancel falls through and closes the
    // dialog. The counter in the loop below ends it after 16 steps even if a page cannot be left.
    if ((Adding || Editing) && !Lines.empty()) {
        // Only the add or edit under way is given up.
        for (int guard = 0; (Adding || Editing) && guard < 16; ++guard)
            PrevClicked();
        return;
    }
    TWizzard::CancelClicked();
}

void TEanWizzard::FinishClicked()
{
    // CanFinish comes first: while the very first entry is being added Data is still empty, and
    // the click has no effect. CanClose may complete a pending add or edit before the dialog ends.
    if (!CanFinish() || !CanClose())
        return;
    SaveUsage();
    EndDialog(ResultFinish);
}

// ---------------------------------------------------------------- list editing

void TEanWizzard::Add()
{
    ReadControls();
    if (Data.Count >= TEanWizData::MaxEntries) {
        ShowMessageById(GetHandle(), TooManyIdentifiersMessage);
        return;
    }
    Adding = true;
    Current = new TAppIDData(Label, &Data.WorkingVariables, true);
    LoadCurrent();
    NextClicked();
    // LoadCurrent preselected a catalogue line, and this applies it, so Current has an identifier
    // even if the user goes on without clicking the list.
    CatalogueChoice();
}

void TEanWizzard::Edit()
{
    ReadControls();
    const int sel = Rec.ListSelection;
    if (sel < 0 || sel >= int(Lines.size()) || !Lines[size_t(sel)].Entry)
        return;
    Editing = true;
    // Editing takes place on a copy, so Back or Cancel can discard it without touching the entry
    // in Data.
    Current = new TAppIDData(Label, &Data.WorkingVariables, true);
    *Current = *Lines[size_t(sel)].Entry;
    LoadCurrent();
    NextClicked();
}

void TEanWizzard::Delete()
{
    ReadControls();
    const int sel = Rec.ListSelection;
    if (sel < 0 || sel >= int(Lines.size()))
        return;
    int32_t answer = 0;
    ShowMessageById(GetHandle(), msg::DeleteEntryQuestion, &answer);
    if (answer != 4)
        return;
    TAppIDData* entry = Lines[size_t(sel)].Entry;
    const TAppID* id = entry ? entry->GetAppID() : nullptr;
    // The entries are gathered before the first removal, since removing them during the search
    // would shift the indices being walked.
    std::vector<TAppIDData*> doomed{entry};
    // A part goes with every other part of its group.
    if (id && id->SubEntry)
        for (int i = 0; i < Data.Count; ++i) {
            TAppIDData* other = Data.Entries[size_t(i)];
            if (other != entry && SameGroupPart(other->GetAppID(), id))
                doomed.push_back(other);
        }
    for (TAppIDData* e : doomed) {
        // Each entry leaves Data before it is deleted, so Data does not keep a pointer to freed
        // memory.
        Data.Remove(e);
        if (Current == e)
            Current = nullptr;
        delete e;
    }
    Current = nullptr;
    // Lines still points at the deleted entries until this call, and UpdateTexts follows those
    // pointers, so the order matters.
    RebuildLines(nullptr);
    UpdateTexts();
}

void TEanWizzard::Move(int direction)
{
    ReadControls();
    const int sel = Rec.ListSelection;
    if (sel < 0 || sel >= int(Lines.size()) || !Lines[size_t(sel)].Entry)
        return;
    TAppIDData* moving = Lines[size_t(sel)].Entry;
    // All moves are tried on a copy of the order; Data changes only when the whole move has
    // succeeded.
    std::vector<TAppIDData*> order(Data.Entries.begin(), Data.Entries.begin() + Data.Count);

    // One entry one step: over a plain neighbour, or over the whole group the
    // neighbour belongs to. False when it cannot move.
    const auto moveOne = [&](std::vector<TAppIDData*>& list, TAppIDData* e) {
        const int from = int(std::find(list.begin(), list.end(), e) - list.begin());
        int target = from + direction;
        if (target < 0 || target >= int(list.size()))
            return false;
        const TAppID* neighbour = list[size_t(target)]->GetAppID();
        if (!neighbour)
            return false;
        if (neighbour->SubEntry) {
            // The target runs on to the far end of the neighbouring group. Moving A down in A, P1,
            // P2, P3, B raises it from 1 to 3, and the result is P1, P2, P3, A, B.
            while (target + direction >= 0 && target + direction < int(list.size())) {
                const TAppID* further = list[size_t(target + direction)]->GetAppID();
                if (!further)
                    return false;
                if (!SameGroupPart(further, neighbour))
                    break;
                target += direction;
            }
        }
        // Erasing first makes the target index right in both directions. Moving B up from position
        // 4 in that example puts it at 1, ahead of P1.
        list.erase(list.begin() + from);
        list.insert(list.begin() + target, e);
        return true;
    };

    const TAppID* id = moving->GetAppID();
    if (id && id->SubEntry) {
        // The whole group moves, or nothing.
        std::vector<TAppIDData*> parts;
        for (TAppIDData* e : order)
            if (SameGroupPart(e->GetAppID(), id))
                parts.push_back(e);
        // The part at the leading edge must go first. Moving P1, P2, P3 down past A shifts P3,
        // then P2, then P1. Starting with P1 would make it jump over its own group and break the
        // order of the parts.
        if (direction > 0)
            std::reverse(parts.begin(), parts.end());
        std::vector<TAppIDData*> trial = order;
        for (TAppIDData* part : parts)
            if (!moveOne(trial, part))
                return;
        order = trial;
    } else if (!moveOne(order, moving)) {
        return;
    }
    for (int i = 0; i < Data.Count; ++i)
        Data.Entries[size_t(i)] = order[size_t(i)];
    // The moved entry is selected again, so a repeated click moves it further.
    RebuildLines(moving);
    UpdateTexts();
}

// ---------------------------------------------------------------- finish

bool TEanWizzard::CanClose()
{
    ReadControls();
    if (Adding || Editing) {
        // The remaining parts of a group still need their own values, so a group add cannot be
        // completed automatically.
        if (Adding && CurrentGroup) {
            ShowMessageById(GetHandle(), msg::EnterEveryPart);
            return false;
        }
        // Next is pressed until the add or edit is stored. A refused value or empty prompt clears
        // ContinueFinish; the comparison below catches a page that does not change for some other
        // reason and would loop forever.
        ContinueFinish = true;
        while (ContinueFinish && (Adding || Editing)) {
            const int page = CurrentPage;
            const bool wasAdding = Adding, wasEditing = Editing;
            NextClicked();
            if (page == CurrentPage && wasAdding == Adding && wasEditing == Editing)
                return false; // the page could not be left
        }
        if (!ContinueFinish)
            return false;
    }
    if (!TWizzard::CanClose())
        return false;
    if (Data.Count == 0)
        return false;
    // Looks into Data at each call, so it also sees the order after the swap further down.
    const auto entryAt = [&](int i) { return Data.Entries[size_t(i)]; };
    if (Data.SSCCMode) {
        bool found = false;
        for (int i = 0; i < Data.Count && !found; ++i) {
            const TAppID* id = entryAt(i)->GetAppID();
            if (!id)
                break;
            found = std::string(id->AppID) == "00";
        }
        if (!found) {
            ShowMessageById(GetHandle(), msg::SsccNeedsAi00);
            return false;
        }
    }
    // An identifier of variable length belongs at the end.
    const TAppID* ssccGroup = nullptr;
    const TAppID* last = entryAt(Data.Count - 1)->GetAppID();
    // A variable-length entry at the end needs no question. Note that ssccGroup is set inside this
    // block, so the length check of the SSCC parts runs only if the last entry has a fixed length.
    if (last && last->IsFixedLength()) {
        int candidate = -1;
        for (int i = 0; i < Data.Count; ++i) {
            const TAppID* id = entryAt(i)->GetAppID();
            if (!id)
                continue;
            if (std::string(id->AppID) == "00" && id->SubEntry) {
                ssccGroup = id->Parent;
                break;
            }
            if (!id->IsFixedLength() && !id->SubEntry)
                candidate = i;
        }
        // The swap is not offered when the last entry is a group part, as moving it away would
        // tear its group apart.
        if (candidate >= 0 && candidate < Data.Count - 1 && !last->SubEntry) {
            const std::string text = EanText(1375), caption = EanText(1374);
            const int answer = ::MessageBox(GetHandle(), text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return false;
            if (answer == IDYES) {
                // Entries V, F1, F2 with V of variable length become F2, F1, V. Answering No keeps
                // the order and goes on; Cancel returns to the dialog.
                std::swap(Data.Entries[size_t(candidate)], Data.Entries[size_t(Data.Count - 1)]);
                // The list and the texts follow the new order.
                RebuildLines(nullptr);
                UpdateTexts();
            }
        }
    }
    if (ssccGroup) {
        const int groupLength = AppIDGroupLength(*ssccGroup);
        int lengthSum = 0, valueTotal = 0;
        bool partial = false;
        std::vector<int> valueLengths(1, 0);
        for (int i = 0; i < Data.Count; ++i) {
            const TAppIDData* e = entryAt(i);
            const TAppID* id = e->GetAppID();
            if (!id || std::string(id->AppID) != "00" || !id->SubEntry || !e->Variable)
                continue;
            const TPromptVar& v = *e->Variable;
            // Two totals are kept: the lengths set in the variables and the lengths of the values
            // already there. An empty value, or an input type other than VarPrompted, marks the
            // group as partial.
            lengthSum += v.Length;
            if (v.InputType == VarPrompted) {
                const int n = int(v.DefaultValue.narrow().size());
                if (n == 0)
                    partial = true;
                valueTotal += n;
                valueLengths.push_back(n);
            } else {
                partial = true;
                valueLengths.push_back(0);
            }
        }
        // While values are missing, all that can be tested is whether the parts could fill the
        // group. If it needs 17, lengths of 1, 9 and 6 make 16 and are refused, whereas 1, 9 and 7
        // pass.
        if (partial && lengthSum < groupLength) {
            ShowMessageById(GetHandle(), msg::SsccPartsShort);
            return false;
        }
        // Once all values are known, their total has to match exactly.
        if (!partial && valueTotal != groupLength) {
            const auto at = [&](size_t i) { return std::to_string(i < valueLengths.size() ? valueLengths[i] : 0); };
            ExtLumoError().AddCode(1330, TLumoContents("Length1=" + at(2) + "\r\nLength2=" + at(3)));
            ShowMessageById(GetHandle(), msg::PartsLengthMismatch);
            return false;
        }
    }
    // From now on SeparatorsChanged returns early, so a focus change while the dialog closes no
    // longer alters Data.
    Ready = false;
    return true;
}
