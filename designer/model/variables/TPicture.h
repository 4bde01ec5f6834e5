// Input and output pictures of variables.
//
// Every variable owns two pictures of the same kind: the input picture checks
// and reads the values given to the variable, the output picture turns the
// value into the printed text. A picture is a picture text (a date picture,
// a number picture, a list of choices ...) and a kind; its virtual
// operations keep the variable code kind-neutral.
//
// Kinds, by the id stored with the variable:
//   0 TPicture        any text, kept as given
//   1 TDatePicture    a date written by a date picture
//   2 TTimePicture    a time written by a time picture
//   3 TFPPicture      a decimal number written by a number picture
//   4 TMoneyPicture   a currency amount (a number picture with a symbol)
//   5 TListPicture    one item of a list
//   6 TBinaryPicture  characters given by their decimal codes
//
// An operation that a kind does not support answers PictureNotSupported
// (-2) and changes nothing; the caller then uses its own default (the value
// as given, a comparison as text).
#pragma once

#include "components/lgood/TLumoContents.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/variables/TStepInfo.h"

#include <cstdint>
#include <string>

class TComboBoxData;
class TIO;
class TLabelContext;

enum TPictureType : uint32_t {
    PictureText = 0,
    PictureDate = 1,
    PictureTime = 2,
    PictureNumber = 3,
    PictureMoney = 4,
    PictureList = 5,
    PictureBinary = 6,
};

// The answer of an operation that the picture's kind does not support.
constexpr int PictureNotSupported = -2;

// The value behind a picture's text in the form its kind works with: a
// calendar date for date pictures, a time of day for time pictures, a number
// for number and money pictures.
struct TNativeValue {
    int32_t Day = 0;
    int32_t Month = 0;
    int32_t Year = 0;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
    double Number = 0;

    static TNativeValue Date(int32_t day, int32_t month, int32_t year)
    {
        TNativeValue v;
        v.Day = day;
        v.Month = month;
        v.Year = year;
        return v;
    }
    static TNativeValue Time(int32_t hour, int32_t minute, int32_t second)
    {
        TNativeValue v;
        v.Hour = hour;
        v.Minute = minute;
        v.Second = second;
        return v;
    }
    static TNativeValue Value(double number)
    {
        TNativeValue v;
        v.Number = number;
        return v;
    }
};

class TPicture {
public:
    // Empty text, kind 0, not parsed, no page cache.
    TPicture();
    // Copies the text, kind, auto-fill flag, parsed flag and page count.
    TPicture(const TPicture& other);
    TPicture& operator=(const TPicture&) = delete;
    virtual ~TPicture();

    // Forgets the value last parsed into the picture's own fields.
    virtual TPicture& ResetParsed();

    // Page cache: one saved value per label of a page (kinds that parse
    // values into their own fields keep them; the base keeps nothing).
    virtual void AllocPageCache(int n);
    virtual void StorePageValue(int slot);
    virtual void RestorePageValue(int slot);

    // Whether the picture accepts a value; the base accepts every value.
    virtual bool IsValid(const TLumoContents& value);
    // The value a variable shows before it has one: the kind's sample
    // (UseSampleValue) or the picture text. The base: not supported.
    virtual int GetDefaultValue(TLumoContents& out, bool useCurrent);
    // 1 when a is greater, -1 when a is smaller, 0 when they are equal.
    // The base: not supported.
    virtual int Compare(const TLumoContents& a, const TLumoContents& b);
    // Steps value once by the step record in the direction of the
    // increment type (StepDirection). The base: not supported.
    virtual int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType);
    // Writes a native value through the picture. The base: not supported.
    virtual int FormatValue(TLumoContents& out, const TNativeValue& value);
    // Reads value and writes it again through the picture. The base: not
    // supported.
    virtual int Normalize(TLumoContents value, TLumoContents& out);
    // Turns a value of source (a picture of the same kind: the variable's
    // input picture) into this picture's text. The base: out = source.
    virtual int Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture);

    // Fills combo with the picture texts that suit this picture's kind: the
    // printer's own date or time pictures when printerPictures is set and
    // the label's printer reports them, else the default pictures of the
    // kind (those for output only when withOutputOnly is set). Answers the
    // number of entries.
    virtual int FillPictureCombo(TComboBoxData& combo, bool printerPictures, TLabelContext* label, bool withOutputOnly);
    // The same, keeping only the default pictures whose sample value the
    // label's format formatId accepts and, unless length is 0, whose text
    // has length characters. False, leaving combo alone, without a label or
    // when the label has no such format; otherwise true when an entry was
    // added.
    virtual bool FillPictureComboForFormat(TComboBoxData& combo, bool printerPictures, TLabelContext* label,
                                           bool withOutputOnly, int32_t formatId, int length);

    // Reads the picture text and the auto-fill flag (the kind was read by
    // the caller, which made the picture of that kind). Stream errors pass.
    virtual bool Load(TIO& io);
    // Writes the kind, the text and the auto-fill flag as "InPicType",
    // "InPicture", "InAutoFill" for an input picture, "OutPicType",
    // "OutPicture", "OutAutoFill" for an output picture.
    virtual bool Save(TIO& io, bool inputPicture);

    // Whether the printer's clock can write values of this picture text
    // itself: without a label true; for date and time pictures whether text
    // is one of the printer's pictures of the kind; else false.
    virtual bool IsPrinterPicture(const char* text, TLabelContext* label);
    // The printer's pictures of this kind (date or time) and their number;
    // 0 and none without a label or for the other kinds.
    virtual int GetPrinterPictures(const TPrinterPicture*& list, TLabelContext* label);

    // Direction of a step by a variable's increment type: +1 for 1 and 3,
    // -1 for 2, 0 for any other value.
    static int StepDirection(int32_t incrementType);
    // Whether a default value is the kind's sample rather than the picture
    // text: when asked for, when the preference "Variable View Mode" is 1,
    // or while the sample print runs.
    static bool UseSampleValue(bool asked);

    // ------------------------------------------------------------ fields
    std::string Text;
    uint32_t Type = PictureText;
    // Kept, copied and stored with the picture; no kind acts on it.
    bool AutoFill = false;
    int32_t PageCount = 0;
    // The picture's own value fields hold the value last parsed.
    bool Parsed = false;
};
