// The box and ellipse wizards: one page with the line widths of the shape,
// checked against what the label printer's driver draws by itself, and the
// choice to print the shape as a picture instead. Finish writes the
// settings into the shape and keeps the shape as the default for new shapes
// of its kind (the class's defaults block and "DR.DOB" / "DE.DOB" in the
// shared folder).
#pragma once

#include "components/lgood/TUnit.h"
#include "designer/ui/wizards/TObjectWizard.h"

#include <string>

class TRectangle;
class TUnitEdit;
class TCheckBox;
class TGroupBox;
class TStatic;

// The box wizard's record, in the order its controls are made.
struct TRectWizardXfer {
    TUnit HorizontalWidth; // 110: top and bottom lines
    TUnit VerticalWidth;   // 111: left and right lines
    TUnit RoundWidth;      // 801: line of a box with rounded corners
    TUnit Radius;          // 802: corner radius
    WORD Rounded = 0;      // 800
    WORD Picture = 0;      // 805: print as a picture
};

struct TEllipseWizardXfer {
    TUnit Width;      // 801
    WORD Picture = 0; // 805
};

// Driver limits of a shape in hundredths of a millimetre (converted from
// the driver's printer dots with the label's printer scale).
struct TShapeLimits {
    int Support = 0;
    int MinWidth = 0, MaxWidth = 0, MinHeight = 0, MaxHeight = 0;
    int MaxLine = 0;         // largest line width (horizontal lines / the pen)
    int MaxVerticalLine = 0; // box: largest width of the vertical lines
    int MinRadius = 0, MaxRadius = 0;
};
TShapeLimits ReadBoxLimits(const TLabelContext& label);
TShapeLimits ReadEllipseLimits(const TLabelContext& label);

// What the two wizards share: the shape, the print-as-picture choice, the
// picture box and the report of broken driver limits.
class TShapeWizard : public TObjectWizard {
public:
    static constexpr int IdPicture = 805;
    static constexpr int StringReportHead = 9001;
    static constexpr int StringReportCaption = 9019;

    TRectangle* GetShape() const { return Shape; }
    bool GetPictureChoice() const { return PictureChoice; }
    TCheckBox* GetPictureBox() const { return PictureBox; }
    bool CanGoNext() override { return false; }

    // The numbers of the strings of the broken limits, in report order.
    virtual std::vector<int> BrokenLimits() = 0;
    // With ask false: true when no limit is broken. With ask: true when
    // (nothing is broken and the picture box is off) or the user chose to
    // print as a picture; otherwise the report asks and Yes is true.
    bool Validate(bool ask);
    // The picture box: enabled (and cleared unless the user chose it) when
    // the printer draws the shape, else set and disabled.
    void UpdatePictureBox();
    void PictureBoxClicked();

protected:
    TShapeWizard(TWindow* parent, TRectangle* shape, const tagCATEGORYDEF* category, const tagV3WIZSECTION* section,
                 int helpTopic, int caption, int32_t usageBit, bool notNew);
    // The first choice: the shape's own flag with a driver of the maker
    // attached to the label, else true.
    void StartPictureChoice();
    // A length in the label's unit.
    TUnit MakeUnit(int hundredthsMm, bool horizontal) const;
    // The smallest length of one printer dot along an axis.
    int OneDot(bool horizontal) const;
    void SaveUsage() override;
    // Stores the shape as the default of its kind; false when the file
    // could not be written (the block is written all the same).
    bool StoreDefaults();

    TRectangle* Shape;
    bool PictureChoice = false;
    TCheckBox* PictureBox = nullptr;
    int Caption;
    int32_t UsageBit;
};

class TRectWizard : public TShapeWizard {
public:
    static constexpr int ResourceId = WizardResource;
    static constexpr int IdHorizontal = 110, IdVertical = 111, IdRoundWidth = 801, IdRadius = 802, IdRounded = 800;
    // The group box of the line fields and the two captions the straight
    // and the rounded fields share.
    static constexpr int IdLinesGroup = 112, IdFirstCaption = 806, IdSecondCaption = 807;

    TRectWizard(TWindow* parent, TLabelContext* label, TObject* object, bool notNew);

    TRectWizardXfer Xfer;
    std::vector<int> BrokenLimits() override;
    // The edits' handlers: clamp the value left and refresh the picture box.
    void HorizontalWidthChanged();
    void VerticalWidthChanged();
    void RoundWidthChanged();
    void RadiusChanged();
    // Shows the edits and captions of rounded or square corners.
    void RoundedChanged();
    bool CanClose() override;

protected:
    void SetupWindow() override;

private:
    // Clamps the unit of field to [low, high] (high below 0: no bound);
    // transfers back when it changed.
    void Clamp(TUnit& field, int low, int high, bool horizontal);
    void CmRounded() { RoundedChanged(); }
    TUnitEdit* Horizontal;
    TUnitEdit* Vertical;
    TUnitEdit* RoundWidth;
    TUnitEdit* Radius;
    TCheckBox* Rounded;
    TGroupBox* Group;
    TStatic* FirstCaption;
    TStatic* SecondCaption;

    DECLARE_RESPONSE_TABLE(TRectWizard);
};

class TEllipseWizard : public TShapeWizard {
public:
    static constexpr int ResourceId = WizardResource;
    static constexpr int IdWidth = 801;

    TEllipseWizard(TWindow* parent, TLabelContext* label, TObject* object, bool notNew);

    TEllipseWizardXfer Xfer;
    std::vector<int> BrokenLimits() override;
    void WidthChanged();
    bool CanClose() override;

protected:
    void SetupWindow() override;

private:
    TUnitEdit* Width;

    DECLARE_RESPONSE_TABLE(TEllipseWizard);
};
