/*
 * Two mappings that chain: a library result becomes an engine result, which becomes a message
 * number. ZINT_ERROR_TOO_LONG, for example, gives 21 and then 1098. Codes without a case of their
 * own end as 222 and 1670, so an unfamiliar error is still reported.
 */
#include "components/barkern/BarcodeErrors.h"

#include <zint.h>

int BarcodeErrorMessageId(int engineResult)
{
    switch (engineResult) {
    case BarcodeOk:
        return 0;
    case BarcodeInvalidData:
    case BarcodeEmptyData:
        return 1097;
    case BarcodeWrongLength:
        return 1098;
    case BarcodeInvalidOption:
        return 1099;
    case BarcodeWrongCheckDigit:
        return 1100;
    case BarcodeNotCompliant:
        return 1110;
    case BarcodeTooLarge:
        return 1600;
    case BarcodeEncodingFailed:
    default:
        return 1670;
    }
}

int BarcodeErrorFromEncoder(int encoderResult)
{
    // Success and warnings are numbered below ZINT_ERROR, so this test must come before the
    // switch, whose default means failure.
    if (encoderResult < ZINT_ERROR)
        return BarcodeOk;
    switch (encoderResult) {
    case ZINT_ERROR_TOO_LONG:
        return BarcodeWrongLength;
    case ZINT_ERROR_INVALID_DATA:
        return BarcodeInvalidData;
    case ZINT_ERROR_INVALID_CHECK:
        return BarcodeWrongCheckDigit;
    case ZINT_ERROR_INVALID_OPTION:
        return BarcodeInvalidOption;
    case ZINT_ERROR_USES_ECI:
    case ZINT_ERROR_NONCOMPLIANT:
        return BarcodeNotCompliant;
    default: // encoding problem, memory, files
        return BarcodeEncodingFailed;
    }
}
