// The simulation window: the small modal window shown over the label view
// for every step of an on-screen simulation. It tells which labels of the
// job the view shows and lets the user go to the next or the previous step,
// step automatically every 2 seconds, go back to the print dialog (204,
// offered only when the simulation came from it), print the values shown
// (205) or stop (2). It prints nothing itself: it
// answers its result and writes the choice into the request's PrintState.
// One window serves the whole run: each step runs it again (ShowStep) and
// it stays where the user put it.
#pragma once

#include "components/lgood/THelpDialog.h"

#include <cstdint>
#include <string>

class TButton;
class TLabelSettings;
class TProduction;
class TStatic;
struct TProductionParams;

// Where the simulation window stands: its bottom-right corner in screen
// co-ordinates, kept by the caller from window to window.
struct TSimulatePosition {
    int32_t x = 0;
    int32_t y = 0;
};

class TSimulateDialog : public THelpDialog {
public:
    static constexpr int ResourceId = 17;
    static constexpr int IdStepText = 201;
    static constexpr int IdQuantity = 202;
    static constexpr int IdQuantityCaption = 203;
    static constexpr int IdAutomatic = 101;
    static constexpr int IdNext = 102;
    static constexpr int IdPrevious = 104;
    static constexpr int IdBackToDialog = 204;
    static constexpr int IdPrintShown = 205;
    static constexpr UINT AutoStepDelay = 2000;
    static constexpr UINT_PTR AutoStepTimer = 1;
    // Texts: the caption of button 2 on the last step and of button 101
    // while automatic stepping runs.
    static constexpr int StringLastStep = 7848;
    static constexpr int StringStopAutomatic = 7829;

    // settings: the label's settings (its layout of labels on the page).
    TSimulateDialog(TWindow* parent, const TLabelSettings* settings, uint8_t windowOption, int32_t count, int32_t previousCount,
                    int32_t labelsOnPage, TProductionParams* params, TProduction* production, uint8_t* automatic,
                    TSimulatePosition* position, int32_t mode, int resId = ResourceId);
    ~TSimulateDialog() override;

    // Runs the window for the next step to show: its labels, the count
    // before them and the positions of its page. The window stays open
    // (and where it is) until the run ends and the dialog goes.
    int ShowStep(int32_t count, int32_t previousCount, int32_t labelsOnPage);

    // The step text of static 201 and whether the step is the first one.
    static std::string StepText(const TLabelSettings& settings, const TProduction* production, int32_t count,
                                int32_t previousCount, int32_t labelsOnPage, bool& first);
    // Whether the step shown is the last one of the job.
    static bool IsLastStep(const TLabelSettings& settings, const TProduction* production, const TProductionParams& params,
                           int32_t count, int32_t mode);

    bool IsAutomaticRunning() const { return TimerId != 0; }
    uint8_t GetWindowOption() const { return WindowOption; }
    UINT_PTR GetTimerId() const { return TimerId; }
    const std::string& GetAutomaticCaption() const { return AutomaticCaption; }

protected:
    void SetupWindow() override;
    void CmCancel() override;
    void EvTimer(UINT timerId);
    void CmAutomatic();
    void CmNext();
    void CmPrevious();
    void CmBackToDialog();
    void CmPrintShown();

private:
    // Puts the step's text, the quantity and the buttons of this step into
    // the window and starts automatic stepping when it is on.
    void ApplyStep();
    void NotePosition();
    void Close(int32_t printState, int result);
    void StartTimer();
    void StopTimer();

    int32_t Count;
    int32_t PreviousCount;
    int32_t LabelsOnPage;
    const TLabelSettings* Settings;
    uint8_t* Automatic;
    TSimulatePosition* Position;
    UINT_PTR TimerId = 0;
    TProductionParams* Params;
    std::string ButtonCaption;
    std::string AutomaticCaption;
    // The caption of button 2 as the window has it (it changes on the last
    // step).
    std::string StopCaption;
    uint8_t WindowOption;
    int32_t Mode;
    TProduction* Production;

    TStatic* StepStatic;
    TStatic* QuantityStatic;
    TStatic* QuantityCaption;
    TButton* AutomaticButton;
    TButton* NextButton;
    TButton* PreviousButton;
    TButton* StopButton;
    TButton* BackButton;

    DECLARE_RESPONSE_TABLE(TSimulateDialog);
};
