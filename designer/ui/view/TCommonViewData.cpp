/*
 * Keeps a view registered with the document data it shows and passes texts from the view to the
 * status bar. SetData is the one place where the link changes; the constructor, destructor and
 * Clear go through it, so registration and pointer stay in step.
 */
#include "designer/ui/view/TCommonViewData.h"

#include "designer/model/document/TCommonDocData.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "platform/framework/TMDIChild.h"
#include "platform/win/codepage/CodePage.h"

TCommonViewData::TCommonViewData(TCommonDocData* data)
{
    SetData(data);
}

TCommonViewData::~TCommonViewData()
{
    SetData(nullptr);
}

void TCommonViewData::SetData(TCommonDocData* data)
{
    // The old holder is left before the new one is joined, so this object stands in one holder's
    // list at a time. Null just leaves.
    if (Data)
        Data->RemoveViewData(this);
    Data = data;
    if (Data)
        Data->AddViewData(this);
}

void TCommonViewData::Clear()
{
    SetData(nullptr);
    Child = nullptr;
}

void TCommonViewData::ShowStatusText(const char* text) const
{
    // A null text clears the message; the bar takes UTF-8, so ANSI text is converted.
    if (TLumoStatusBar* bar = StatusBarOf(Child))
        bar->SetMessage(Child, AnsiToUtf8(text ? text : "").c_str());
}

void TCommonViewData::ShowStatusFileName(const char* text) const
{
    if (TLumoStatusBar* bar = StatusBarOf(Child))
        bar->SetFileName(Child, text);
}

void TCommonViewData::ShowStatusMessage(const char* text) const
{
    if (TLumoStatusBar* bar = StatusBarOf(Child))
        bar->SetMessage(Child, AnsiToUtf8(text ? text : "").c_str());
}

TLabel* TCommonViewData::GetLabel(bool refresh) const
{
    TLabel* label = Data ? Data->GetLabel() : nullptr;
    if (label && refresh)
        label->ShowPrinterName();
    return label;
}

void TCommonViewData::NoteSettingChange(const char* section)
{
    // Dropping the oldest entry before adding keeps the list at 16 or fewer.
    if (SettingChanges.size() >= 16)
        SettingChanges.erase(SettingChanges.begin());
    SettingChanges.emplace_back(section ? section : "");
}

int TCommonViewData::ChangePrinter()
{
    TLabel* label = GetLabel();
    return label ? TLabelPrinterBinder(*label).ChangePrinter(nullptr) : TLabelPrinterBinder::NoPrinterName;
}
