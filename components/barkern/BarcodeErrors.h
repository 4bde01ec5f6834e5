// Result codes of the barcode engine and the messages the designer shows
// for them.
#pragma once

// What the engine answers when it cannot make a barcode of the data it was
// given. 0 is success.
enum TBarcodeError {
    BarcodeOk = 0,
    BarcodeInvalidData = 20,      // a character (or a GS1 element) the kind cannot encode
    BarcodeWrongLength = 21,      // too many or too few characters for the kind
    BarcodeInvalidOption = 22,    // an unknown kind or a setting the kind does not take
    BarcodeWrongCheckDigit = 23,  // a check digit in the data does not match
    BarcodeNotCompliant = 24,     // the data break a rule of the symbology's standard
    BarcodeEmptyData = 25,        // nothing to encode
    BarcodeTooLarge = 220,        // the symbol does not fit the room given
    BarcodeEncodingFailed = 222,  // the engine failed for a reason of its own
};

// The message number the designer shows for an engine result: 20 and 25
// give 1097, 21 1098, 22 1099, 23 1100, 24 1110, 220 1600, 222 1670;
// 0 gives 0. Any other code is an engine failure too and gives 1670.
int BarcodeErrorMessageId(int engineResult);

// Translates a result of the encoding library behind the engine (its
// warning and error numbers) into an engine result: warnings give 0 (the
// engine asks the library to turn every warning that matters into an error).
int BarcodeErrorFromEncoder(int encoderResult);
