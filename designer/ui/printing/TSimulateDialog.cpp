/*
 * Runs one modal window again and again, once per simulated step, and reports the user's choice
 * through the dialog result and the request's PrintState. ShowStep stores the step's counts and
 * runs the window; ApplyStep then derives the texts and button states from the settings and the
 * production. Buttons and the timer end the run through Close, which saves the window corner,
 * stops the timer and writes PrintState, while Stop leaves PrintState as it was. The automatic
 * flag and the position belong to the caller and are changed through pointers, so they carry over
 * from step to step.
 */
#include "designer/ui/printing/TSimulateDialog.h"

#include "designer/model/label/TLabelSettings.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/framework/TControl.h"
#include "platform/framework/WindowPlace.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t MaxCaption = 31;

// Unused arguments are ignored by formats with fewer fields. The longest format used here needs 41
// characters even with three 11-character numbers, so 64 bytes are enough.
std::string Format(const char* format, int a, int b = 0, int c = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string Caption(std::string text)
{
    if (text.size() > MaxCaption)
        text.resize(MaxCaption);
    return text;
}

} // namespace

DEFINE_RESPONSE_TABLE1(TSimulateDialog, THelpDialog)
    EV_WM_TIMER,
    EV_COMMAND(TSimulateDialog::IdAutomatic, CmAutomatic),
    EV_COMMAND(TSimulateDialog::IdNext, CmNext),
    EV_COMMAND(TSimulateDialog::IdPrevious, CmPrevious),
    EV_COMMAND(TSimulateDialog::IdBackToDialog, CmBackToDialog),
    EV_COMMAND(TSimulateDialog::IdPrintShown, CmPrintShown),
    EV_COMMAND(IDCANCEL, CmCancel),
END_RESPONSE_TABLE;

TSimulateDialog::TSimulateDialog(TWindow* parent, const TLabelSettings* settings, uint8_t windowOption, int32_t count,
                                 int32_t previousCount, int32_t labelsOnPage, TProductionParams* params,
                                 TProduction* production, uint8_t* automatic, TSimulatePosition* position,
                                 int32_t mode, int resId)
    : THelpDialog(parent, resId, nullptr, "Simulation"), Count(count), PreviousCount(previousCount),
      LabelsOnPage(labelsOnPage), Settings(settings), Automatic(automatic), Position(position), Params(params),
      WindowOption(windowOption), Mode(mode), Production(production)
{
    Attr.W = 360;
    Attr.H = 132;
    new TStatic(this, -1, "Labels shown:", 8, 10, 110, 22);
    StepStatic = new TStatic(this, IdStepText, "", 120, 10, 232, 22);
    QuantityCaption = new TStatic(this, IdQuantityCaption, "Quantity:", 8, 36, 110, 22);
    QuantityStatic = new TStatic(this, IdQuantity, "", 120, 36, 232, 22);
    PreviousButton = new TButton(this, IdPrevious, "< Previous", 8, 64, 110, 28);
    NextButton = new TButton(this, IdNext, "Next >", 124, 64, 110, 28, true);
    AutomaticButton = new TButton(this, IdAutomatic, "Automatic", 240, 64, 110, 28);
    BackButton = new TButton(this, IdBackToDialog, "Values...", 8, 98, 110, 28);
    new TButton(this, IdPrintShown, "Print", 124, 98, 110, 28);
    StopButton = new TButton(this, IDCANCEL, "Stop", 240, 98, 110, 28);
    // The value 1 stands until Close replaces it, which is how a stopped run is told from the
    // other endings.
    if (Params)
        Params->PrintState = 1;
}

TSimulateDialog::~TSimulateDialog()
{
    StopTimer();
}

// A page with several labels shows a range: count 8 after 4 previous labels gives "5 - 8". A
// single label shows its number, followed by its side and face where the label has them. The
// result first is true only for the very first view of the job, and ApplyStep uses it to disable
// Previous.
std::string TSimulateDialog::StepText(const TLabelSettings& settings, const TProduction* production, int32_t count,
                                      int32_t previousCount, int32_t labelsOnPage, bool& first)
{
    const TLabelSettings& s = settings;
    const int32_t f = count;
    int32_t g = previousCount + 1;
    // Guards against counts below one: count 0 with previousCount -1 gives g = 0, which the next
    // step raises to 1.
    if (f < 1 && g < 1)
        g = f;
    g = std::max(g, 1);
    const bool twoFaces = s.TwoFaceMode;
    const int32_t side = s.CurrentFace + 1;
    const bool headerOrTrailer = s.LeadingSide || s.TrailingSide;
    if (labelsOnPage < 2) {
        if (s.SideCount == 2 && !headerOrTrailer) {
            // Both sides of label 1 have the same count, so the side must be checked as well; "1
            // (2)" is not the first step.
            first = f == 1 && s.CurrentSide == 1;
            return Format("%d (%d)", f, s.CurrentSide);
        }
        if (headerOrTrailer) {
            int state = 0;
            if (production)
                production->GetLabelState(0, state);
            // k numbers the parts in the order header, data, trailer, counting only a leading side
            // that exists. Data is 2 after a header and otherwise 1; a trailer is 3 or 2. A state
            // outside these three keeps 255, and then first cannot be true.
            int k = 255;
            switch (state) {
            case LabelStateData:
                k = s.LeadingSide ? 2 : 1;
                break;
            case LabelStateHeader:
                k = 1;
                break;
            case LabelStateTrailer:
                k = s.LeadingSide ? 3 : 2;
                break;
            default:
                break;
            }
            if (twoFaces) {
                first = f == 1 && k == 1 && side == 1;
                return Format("%d (%d) (%d/2)", f, k, side);
            }
            first = f == 1 && k == 1;
            return Format("%d (%d)", f, k);
        }
        if (twoFaces) {
            first = f == 1 && side == 1;
            return Format("%d (%d/2)", f, side);
        }
        first = f == 1;
        return Format("%d", f);
    }
    // The range must not run backwards: count 2 with previousCount 4 would read "5 - 2" and
    // becomes "2 - 2".
    if (f > 0 && f < g)
        g = f;
    // A count of 0 has no last label, so the start is repeated: with no previous labels the text
    // is "1 - 1".
    const int32_t last = f != 0 ? f : g;
    first = g == 1;
    if (twoFaces)
        return Format("%d - %d (%d/2)", g, last, side);
    return Format("%d - %d", g, last);
}

// Mode 3 or a missing production never has a last step. For a ProdKind other than 0, the end is
// known only for kind 2, once EndPending is set.
bool TSimulateDialog::IsLastStep(const TLabelSettings& settings, const TProduction* production, const TProductionParams& params,
                                 int32_t count, int32_t mode)
{
    if (mode == 3 || !production)
        return false;
    if (params.ProdKind != 0)
        return production->EndPending && params.ProdKind == 2;
    const TLabelSettings& s = settings;
    const bool headerOrTrailer = s.LeadingSide || s.TrailingSide;
    // A further side or face still to be shown means another step, even if all positions are
    // filled. With a header or trailer the side numbers are not consulted.
    if (s.CurrentSide < s.SideCount && !headerOrTrailer)
        return false;
    if (s.TwoFaceMode && s.CurrentFace == 0)
        return false;
    // An exact fill ends the job whatever the count. More positions filled than the total, say 5
    // of 4, ends it only when the count equals the quantity.
    return production->PositionsFilled == production->TotalPositions ||
           (params.Quantity == count && production->PositionsFilled >= production->TotalPositions);
}

void TSimulateDialog::SetupWindow()
{
    THelpDialog::SetupWindow();
    // The window keeps its size and puts the bottom-right corner of its
    // frame at the given point (the view's, at the first step), its whole
    // frame on the screen; it has a place of its own from then on, so it
    // opens there and not centred over the label.
    if (QWidget* window = GetWidget(); window && Position && (Position->x != 0 || Position->y != 0)) {
        // The stored corner is the right and bottom of a window rectangle, which lie just outside
        // it, while QRect's bottom-right is the last pixel inside: a stored 500 becomes 499.
        const QPoint corner(Position->x - 1, Position->y - 1);
        PlaceByFrame(window, [window, corner](const QMargins& margins) {
            QRect frame(QPoint(), window->size().grownBy(margins));
            frame.moveBottomRight(corner);
            return FitInArea(frame, AvailableAreaOf(window->parentWidget() ? window->parentWidget() : window));
        });
        Attr.X = window->x();
        Attr.Y = window->y();
    }
    // Values... goes back to the print dialog; a simulation of a print
    // request (a command file's test run) has none to go back to.
    if (WindowOption == 0)
        BackButton->ShowWindow(SW_HIDE);
    // The captions are read before ApplyStep changes them, since it needs the originals to restore
    // the buttons on later steps.
    StopCaption = StopButton->GetWindowText();
    ButtonCaption = Caption(AutomaticButton->GetWindowText());
    std::string second;
    // Without a text in the language module the button keeps its normal caption while stepping
    // runs.
    AutomaticCaption = LoadStringById(nullptr, StringStopAutomatic, second) > 0 ? Caption(second) : ButtonCaption;
    ApplyStep();
}

int TSimulateDialog::ShowStep(int32_t count, int32_t previousCount, int32_t labelsOnPage)
{
    Count = count;
    PreviousCount = previousCount;
    LabelsOnPage = labelsOnPage;
    // An earlier step's Close may have left another value here, and CmCancel relies on finding 1.
    if (Params)
        Params->PrintState = 1;
    // The first run creates the window (and SetupWindow shows the step);
    // later runs show theirs in the window that is there.
    SetKeepWindow(true);
    // On the first run there is no window yet to take the texts.
    if (IsWindow())
        ApplyStep();
    return Execute();
}

void TSimulateDialog::ApplyStep()
{
    // Stays false without settings, so Previous remains enabled; last is false in that case too,
    // which keeps Next and Automatic enabled.
    bool first = false;
    if (Settings)
        StepStatic->SetText(StepText(*Settings, Production, Count, PreviousCount, LabelsOnPage, first).c_str());

    const bool fixed = Params && Params->ProdKind == 0;
    QuantityStatic->ShowWindow(fixed ? SW_SHOW : SW_HIDE);
    QuantityCaption->ShowWindow(fixed ? SW_SHOW : SW_HIDE);
    if (fixed)
        QuantityStatic->SetText(std::to_string(Params->Quantity).c_str());
    const bool last = Settings && Params && IsLastStep(*Settings, Production, *Params, Count, Mode);
    std::string text;
    // LoadStringById fills text before c_str is taken, and text is declared outside the call so
    // that the pointer remains valid during it.
    StopButton->SetWindowText(last && LoadStringById(nullptr, StringLastStep, text) > 0 ? text.c_str()
                                                                                        : StopCaption.c_str());
    NextButton->EnableWindow(!last);
    AutomaticButton->EnableWindow(!last);
    PreviousButton->EnableWindow(!first);

    const bool automatic = Automatic && *Automatic;
    AutomaticButton->SetWindowText(automatic ? AutomaticCaption.c_str() : ButtonCaption.c_str());
    if (automatic) {
        // Close stopped the previous step's timer, so each step starts its own while the flag is
        // on. If no timer can be had, the flag is cleared and the caption restored, so that the
        // window does not claim to be stepping.
        StartTimer();
        if (TimerId == 0) {
            *Automatic = 0;
            AutomaticButton->SetWindowText(ButtonCaption.c_str());
        } else {
            AutomaticButton->SetFocus();
        }
    }
}

void TSimulateDialog::StartTimer()
{
    // A TimerId of 0 means no timer is running, whether there is no window or SetTimer failed;
    // IsAutomaticRunning and EvTimer depend on this.
    TimerId = IsWindow() ? SetTimer(AutoStepTimer, AutoStepDelay) : 0;
}

// May be called repeatedly: once TimerId is 0 nothing is killed again. Close, CmCancel and the
// destructor can therefore all call it.
void TSimulateDialog::StopTimer()
{
    if (TimerId != 0 && IsWindow())
        KillTimer(TimerId);
    TimerId = 0;
}

void TSimulateDialog::NotePosition()
{
    if (!Position || !IsWindow())
        return;
    const RECT r = GetWindowRect();
    Position->x = r.right;
    Position->y = r.bottom;
}

// Ends the step for every choice except Stop. The position is noted before EndDialog, while the
// window can still be measured.
void TSimulateDialog::Close(int32_t printState, int result)
{
    NotePosition();
    // The next step starts its own timer when automatic stepping is on.
    StopTimer();
    if (Params)
        Params->PrintState = printState;
    EndDialog(result);
}

void TSimulateDialog::EvTimer(UINT timerId)
{
    // A late tick of a timer already stopped changes nothing.
    if (timerId != TimerId || TimerId == 0)
        return;
    StopTimer();
    // A tick gives the same answer as the Next button, so the caller need not tell the two apart.
    Close(0, IdNext);
}

void TSimulateDialog::CmAutomatic()
{
    if (!Automatic)
        return;
    // The flag is the caller's and outlives this step. Turning it off stops the timer but leaves
    // the step on show.
    if (*Automatic) {
        *Automatic = 0;
        AutomaticButton->SetWindowText(ButtonCaption.c_str());
        StopTimer();
        return;
    }
    StartTimer();
    // The flag is set only once a timer runs; a failed start leaves both flag and caption
    // unchanged.
    if (TimerId == 0)
        return;
    *Automatic = 1;
    AutomaticButton->SetWindowText(AutomaticCaption.c_str());
}

void TSimulateDialog::CmNext()
{
    Close(0, IdNext);
}

void TSimulateDialog::CmPrevious()
{
    // PrintState is 0 as for Next, so only the dialog result tells the direction.
    Close(0, IdPrevious);
}

void TSimulateDialog::CmBackToDialog()
{
    Close(2, IdBackToDialog);
}

void TSimulateDialog::CmPrintShown()
{
    Close(PrintStatePrintShown, IdPrintShown);
}

// Does not go through Close, which would overwrite PrintState; the window position is not noted
// here either.
void TSimulateDialog::CmCancel()
{
    // Stop: PrintState stays 1.
    StopTimer();
    EndDialog(IDCANCEL);
}
