#include "components/barkern/BarcodeErrors.h"

#include <gtest/gtest.h>

#include <utility>

namespace barcode_errors_test {

TEST(BarcodeErrors, EngineResultsMapToTheirMessages)
{
    const std::pair<int, int> table[] = {
        {0, 0},       {20, 1097},   {25, 1097},   {21, 1098}, {22, 1099}, {23, 1100}, {24, 1110},
        {220, 1600},  {222, 1670},
        // Codes the engine does not give still show a failure, never success.
        {1, 1670},    {-1, 1670},   {221, 1670},
    };
    for (const auto& [code, message] : table)
        EXPECT_EQ(BarcodeErrorMessageId(code), message) << "engine result " << code;
}

TEST(BarcodeErrors, EncoderResultsBecomeEngineResults)
{
    // The encoder's numbers: 0 success, 2..4 warnings, 5 too long, 6 invalid
    // data, 7 invalid check, 8 invalid option, 9 encoding problem, 10..12
    // file and memory failures, 13 and 14 warnings turned into errors.
    const std::pair<int, int> table[] = {
        {0, BarcodeOk},
        {2, BarcodeOk},
        {4, BarcodeOk},
        {5, BarcodeWrongLength},
        {6, BarcodeInvalidData},
        {7, BarcodeWrongCheckDigit},
        {8, BarcodeInvalidOption},
        {9, BarcodeEncodingFailed},
        {11, BarcodeEncodingFailed},
        {13, BarcodeNotCompliant},
        {14, BarcodeNotCompliant},
    };
    for (const auto& [encoder, engine] : table)
        EXPECT_EQ(BarcodeErrorFromEncoder(encoder), engine) << "encoder result " << encoder;
}

}  // namespace barcode_errors_test
