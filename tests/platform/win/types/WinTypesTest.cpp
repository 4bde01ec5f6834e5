/*
 * Checks the Windows types and helpers against fixed numbers: rectangle arithmetic, colour order,
 * the byte layout of LOGFONT and DEVMODE, and movable memory blocks. The layout tests read raw
 * bytes at fixed offsets, so a moved or resized field shows up there.
 */
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <gtest/gtest.h>

namespace win_types_test {

TEST(WinTypes, RectOperationsFollowGdiEdgeRules)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r, (RECT{5, 5, 10, 10}));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r, (RECT{0, 0, 20, 20}));
    RECT far{30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&r));
    // Right and bottom edges are outside the rectangle.
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&a, POINT{5, 10}));
    EXPECT_EQ(NormalizeRect(RECT{10, 8, 2, 1}), (RECT{2, 1, 10, 8}));
    // Inflating moves each edge outwards, giving {-2, -3, 12, 13}; the offset then adds 1 to all
    // four.
    InflateRect(&a, 2, 3);
    OffsetRect(&a, 1, 1);
    EXPECT_EQ(a, (RECT{-1, -2, 13, 14}));
}

TEST(WinTypes, ColorRefIsBgrWithRedInTheLowByte)
{
    COLORREF c = RGB(0x12, 0x34, 0x56);
    EXPECT_EQ(c, 0x00563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
    EXPECT_EQ(ColorRefToArgb(c), 0xFF123456u);
    // The alpha 0x80 is dropped, as a COLORREF has no place for it; the way back gives FF.
    EXPECT_EQ(ArgbToColorRef(0x80123456u), c);
}

TEST(WinTypes, LogFontHasTheSixtyByteLayout)
{
    LOGFONT lf = MakeLogFont("An extremely long face name that does not fit", -120, FW_BOLD);
    const BYTE* b = reinterpret_cast<const BYTE*>(&lf);
    EXPECT_EQ(int32_t(ReadLE32(b)), -120);
    EXPECT_EQ(ReadLE32(b + 16), 700u);
    // The name is cut to 31 characters so that the terminating zero still fits, in byte 59, the
    // last one.
    EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);
    EXPECT_EQ(b[59], 0);
}

TEST(WinTypes, DevModeTrailerLiesAtTheEndOfThePrivateArea)
{
    TDevModeBuffer dm("Virtual Label Printer", 40);
    ASSERT_EQ(dm.Size(), 196u);
    EXPECT_EQ(ReadLE16(dm.Bytes() + 36), 156);  // dmSize
    EXPECT_EQ(ReadLE16(dm.Bytes() + 38), 40);   // dmDriverExtra
    // The trailer takes the last 15 bytes of the private area: 156 + 40 - 15 = 181. An area of 14
    // bytes is therefore one too short.
    EXPECT_EQ(DevModeTrailerOffset(dm.Get()), 156 + 40 - 15);
    const BYTE* t = FindDevModeTrailer(dm.Get(), dm.Size());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t - dm.Bytes(), 181);

    // A private area shorter than the trailer has none.
    TDevModeBuffer small("P", 14);
    EXPECT_EQ(DevModeTrailerOffset(small.Get()), -1);
    EXPECT_EQ(FindDevModeTrailer(small.Get(), small.Size()), nullptr);
    // Nor does a device mode whose stated sizes exceed the bytes at hand.
    EXPECT_EQ(FindDevModeTrailer(dm.Get(), 190), nullptr);
}

TEST(WinTypes, DevModeAssignRejectsInconsistentSizes)
{
    TDevModeBuffer src("Printer", 20);
    TDevModeBuffer copy;
    EXPECT_TRUE(copy.Assign(src.Bytes(), src.Size()));
    EXPECT_EQ(copy.Size(), src.Size());
    // The stated sizes need all 176 bytes (156 + 20), so one byte less is refused.
    EXPECT_FALSE(copy.Assign(src.Bytes(), src.Size() - 1));
    EXPECT_FALSE(copy.Assign(src.Bytes(), 10));
    EXPECT_FALSE(copy.Assign(nullptr, 200));
}

TEST(WinTypes, GlobalBlocksGrowWithZeroBytesAndKeepTheirContents)
{
    HGLOBAL h = GlobalAlloc(GHND, 4);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    p[0] = 7;
    GlobalUnlock(h);
    // The handle stays the same, but the pointer has to be taken again through GlobalLock, because
    // growing may move the block.
    ASSERT_EQ(GlobalReAlloc(h, 1024, GMEM_MOVEABLE), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1023], 0);
    EXPECT_EQ(GlobalSize(h), 1024u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // A request of 2^40 bytes must give a null handle.
    EXPECT_EQ(GlobalAlloc(GHND, size_t(1) << 40), nullptr);
}

}  // namespace win_types_test
