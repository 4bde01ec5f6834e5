// The date, time, number and money kinds made by their id and carried
// through the picture items of the variable record.
#include "designer/model/variables/PictureFactory.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TFPPicture.h"
#include "designer/model/variables/TListPicture.h"
#include "designer/model/variables/TMoneyPicture.h"
#include "designer/model/variables/TTimePicture.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace picture_factory_test {

namespace {

TEST(PictureKinds, AreMadeByTheirOwnClasses)
{
    EXPECT_NE(dynamic_cast<TDatePicture*>(MakePicture(PictureDate).get()), nullptr);
    EXPECT_NE(dynamic_cast<TTimePicture*>(MakePicture(PictureTime).get()), nullptr);
    auto number = MakePicture(PictureNumber);
    EXPECT_NE(dynamic_cast<TFPPicture*>(number.get()), nullptr);
    // A number picture must not be a money picture, so the two kinds cannot be confused by the
    // factory.
    EXPECT_EQ(dynamic_cast<TMoneyPicture*>(number.get()), nullptr);
    EXPECT_NE(dynamic_cast<TMoneyPicture*>(MakePicture(PictureMoney).get()), nullptr);
    // Relies on the four ids following one another from date to money.
    for (uint32_t type = PictureDate; type <= PictureMoney; ++type) {
        auto p = MakePicture(type);
        EXPECT_EQ(p->Type, type);
        EXPECT_FALSE(p->Text.empty()) << "kind " << type << " starts with the user's default picture";
    }
}

using TWrite = std::function<void(TIO&)>;

// Writes with one form of the record and reads back with the same form;
// answers the text of the profile form (empty for the binary form).
std::string RoundTrip(bool profile, const TWrite& write, const TWrite& read)
{
    if (profile) {
        const std::string path = testsupport::HomePath("kinds.lbt");
        {
            TProfileIO out(path);
            // The section and key prefix are set before any item is written, and the reader has to
            // set the same ones to find them.
            out.SetSection("VARIABLE1", "var");
            write(out);
            out.Close();
        }
        TProfileIO in(path);
        in.SetSection("VARIABLE1", "var");
        read(in);
        return testsupport::ReadFile(path);
    }
    // One stream serves both directions: the writer is closed before the reader starts at the
    // first byte.
    std::stringstream bytes;
    {
        TIO out;
        out.AttachSingleOutStream(&bytes);
        out.Open();
        write(out);
        out.Close();
    }
    TIO in;
    in.AttachSingleInStream(&bytes);
    in.Open();
    read(in);
    return {};
}

struct KindCase {
    uint32_t type;
    const char* inText;
    const char* outText;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << "kind " << c.type;
}

// The bool chooses the form of the record: true for the profile text, false for the binary stream.
class PictureKindRecord : public ::testing::TestWithParam<std::tuple<KindCase, bool>> {};

TEST_P(PictureKindRecord, RoundTripsWithTheFollowingItemsInStep)
{
    const auto& [c, profile] = GetParam();
    std::unique_ptr<TPicture> in = MakePicture(c.type);
    std::unique_ptr<TPicture> out = MakePicture(c.type);
    in->Text = c.inText;
    in->AutoFill = true;
    out->Text = c.outText;
    // Only money pictures have a symbol and a placement. The two pictures get different values, so
    // mixing up the first and second record would be noticed.
    if (auto* money = dynamic_cast<TMoneyPicture*>(in.get())) {
        money->SetSymbol("EUR");
        money->Placement = 3;
    }
    if (auto* money = dynamic_cast<TMoneyPicture*>(out.get())) {
        money->SetSymbol("\x80");
        money->Placement = 2;
    }

    // The reader starts from pictures of another kind, or none.
    TPicture* readIn = new TListPicture;
    TPicture* readOut = nullptr;
    // Read from an item written behind both pictures. It becomes 77 only if loading consumed
    // exactly what saving wrote; an item too few or too many would shift it.
    int32_t next = 0;
    const std::string text = RoundTrip(
        profile,
        [&](TIO& io) {
            // The flag selects the item names: the second picture, saved with false, has its kind
            // stored as OutPicType.
            EXPECT_TRUE(SavePictureItems(io, *in, true));
            EXPECT_TRUE(SavePictureItems(io, *out, false));
            io.WriteInt("Next", 77);
        },
        [&](TIO& io) {
            EXPECT_TRUE(LoadPictureItems(io, readIn));
            EXPECT_TRUE(LoadPictureItems(io, readOut));
            next = io.ReadInt();
        });

    EXPECT_EQ(next, 77);
    // Stops the test here, since the checks below go through both pointers.
    ASSERT_NE(readIn, nullptr);
    ASSERT_NE(readOut, nullptr);
    EXPECT_EQ(readIn->Type, c.type);
    EXPECT_EQ(readOut->Type, c.type);
    EXPECT_EQ(readIn->Text, c.inText);
    EXPECT_EQ(readOut->Text, c.outText);
    EXPECT_TRUE(readIn->AutoFill);
    EXPECT_FALSE(readOut->AutoFill);
    switch (c.type) {
    case PictureDate:
        EXPECT_NE(dynamic_cast<TDatePicture*>(readOut), nullptr);
        break;
    case PictureTime:
        EXPECT_NE(dynamic_cast<TTimePicture*>(readOut), nullptr);
        break;
    case PictureNumber:
        EXPECT_NE(dynamic_cast<TFPPicture*>(readOut), nullptr);
        EXPECT_EQ(dynamic_cast<TMoneyPicture*>(readOut), nullptr);
        break;
    case PictureMoney: {
        auto* moneyIn = dynamic_cast<TMoneyPicture*>(readIn);
        auto* moneyOut = dynamic_cast<TMoneyPicture*>(readOut);
        ASSERT_NE(moneyIn, nullptr);
        ASSERT_NE(moneyOut, nullptr);
        EXPECT_STREQ(moneyIn->Symbol, "EUR");
        EXPECT_EQ(moneyIn->Placement, 3);
        EXPECT_STREQ(moneyOut->Symbol, "\x80");
        EXPECT_EQ(moneyOut->Placement, 2);
        break;
    }
    }

    if (profile) {
        // Five topics per picture whatever its kind.
        EXPECT_NE(text.find("var11.Next=77"), std::string::npos) << text;
        // Topics are numbered across the record, five for each picture: the first takes 1 to 5,
        // the second 6 to 10, and the item after them is 11. Kinds without symbol and placement
        // write nothing for those two topics but still use up their numbers.
        EXPECT_NE(text.find("var6.OutPicType=" + std::to_string(c.type)), std::string::npos) << text;
        if (c.type == PictureMoney) {
            EXPECT_NE(text.find("var4.InSymbol="), std::string::npos) << text;
            EXPECT_NE(text.find("var5.InPlacement=3"), std::string::npos) << text;
            // The symbol and placement keep their In names for the second picture too; only the
            // topic numbers 9 and 10 tell them from the first picture's 4 and 5.
            EXPECT_NE(text.find("var9.InSymbol="), std::string::npos) << text;
            EXPECT_NE(text.find("var10.InPlacement=2"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("InSymbol"), std::string::npos) << text;
        }
    }

    // The pictures read behave as the ones written.
    TLumoContents shown;
    readOut->Convert(TLumoContents(), shown, readIn);
    TLumoContents expected;
    out->Convert(TLumoContents(), expected, in.get());
    EXPECT_EQ(shown, expected);
    // Loading takes the pointer by reference and may put another object there, so what is deleted
    // is whatever the pointers hold now.
    delete readIn;
    delete readOut;
}

// Four kinds in two forms make eight runs.
INSTANTIATE_TEST_SUITE_P(PictureFactory, PictureKindRecord,
                         ::testing::Combine(::testing::Values(KindCase{PictureDate, "DD.MM.YY", "YYYY-MM-DD"},
                                                              KindCase{PictureTime, "HH:mm", "hh:mm{AM,PM}"},
                                                              KindCase{PictureNumber, "999.999,99", "###,###.##"},
                                                              KindCase{PictureMoney, "###,###.##", "9.999,99"}),
                                            ::testing::Bool()));

TEST(PictureKinds, AMoneyPictureIsKeptWhenTheStoredKindMatches)
{
    TMoneyPicture written;
    written.Text = "9.99";
    written.SetSymbol("CHF");
    written.Placement = 1;
    TPicture* kept = new TMoneyPicture;
    // Remembers the address, to show that loading fills the existing object when its kind matches
    // and does not make a new one.
    TPicture* before = kept;
    RoundTrip(
        false, [&](TIO& io) { SavePictureItems(io, written, true); },
        [&](TIO& io) { LoadPictureItems(io, kept); });
    EXPECT_EQ(kept, before);
    EXPECT_STREQ(static_cast<TMoneyPicture*>(kept)->Symbol, "CHF");
    EXPECT_EQ(static_cast<TMoneyPicture*>(kept)->Placement, 1);
    delete kept;
}

TEST(PictureKinds, AMoneyRecordWithoutItsSymbolRaises)
{
    TPicture* picture = nullptr;
    RoundTrip(
        false,
        [](TIO& io) {
            // Writes by hand the items every kind has and stops before the symbol, so the stream
            // ends where the money picture goes on reading.
            io.WriteInt("InPicType", int32_t(PictureMoney));
            io.WriteString("InPicture", "9.99");
            io.WriteBool("InAutoFill", false);
        },
        [&](TIO& io) { EXPECT_THROW(LoadPictureItems(io, picture), TXIO); });
    // The picture is made and handed to the caller's pointer before its own items are read. It is
    // there even after the exception, and the caller has to delete it.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Type, PictureMoney);
    delete picture;
}

} // namespace

}  // namespace picture_factory_test
