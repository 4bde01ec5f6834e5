// The property texts of a label's variables, as the label handles give them
// to a caller: a property is named like the field of the variable record
// it shows (compared without regard to case), and its text is the field's
// value, numbers in decimal, switches "1" or "0", texts whole: in the ANSI
// code page when it holds every character, in UTF-8 otherwise (ByteForm).
//
//   all variables  ID, LongName, Prefix, Suffix, InputType, FormatID, Length,
//                  FixedLength, LineLength, nLines, MultiLine, DefaultValue,
//                  HasMinValue, MinValue, HasMaxValue, MaxValue,
//                  IncrementType, StepKind, StepInt, StepDay, StepMon,
//                  StepYear, StepHour, StepMin, StepSec, Count, RollOver
//   prompted ones  Prompt, PromptType, DefaultType, DynamicValue,
//                  ValueRequired
#pragma once

#include <string>

class TVar;

// The text of the variable's property; false (text empty) for a name that
// is none of the above, or a prompt's property of another kind of variable.
bool GetVariablePropertyText(const TVar& var, const std::string& property, std::string& text);
