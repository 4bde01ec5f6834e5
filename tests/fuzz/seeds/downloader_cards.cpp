/*
 * Writes the starting inputs of four harnesses that read device modes, slot data, old card files
 * and memory-card files. The device modes and memory cards come from MakeVirtualDevMode and
 * WriteMmfCard, so their bytes follow the program's own layout. The slot and old card seeds are
 * put together by hand and begin with a mode byte ahead of the content. The sets share no state
 * and can run in any order.
 */
#include "tests/fuzz/FuzzSeeds.h"

#include "drivers/MmfCardFile.h"
#include "drivers/VirtualLabelPrinter.h"

// Device modes of the virtual label printer with and without slot tables.
KAVEX_FUZZ_SEEDS(devmode_file)
{
    TVirtualPrinterProfile profile;
    // The lambda holds profile by reference, so changes add up from one seed to the next: "cards"
    // still has DriverValue 507, and "cards-short" keeps the four slots too.
    auto write = [&](const char* name) {
        const TDevModeBuffer dm = MakeVirtualDevMode("Card", profile);
        fuzz::WriteSeed(folder, name, std::string_view(reinterpret_cast<const char*>(dm.Bytes()), dm.Size()));
    };
    write("small");
    profile.Driver.DriverValue = 507;
    write("wide");
    profile.Driver.SlotCount = 4;
    write("cards");
    profile.Driver.ShortPrivate = true;
    write("cards-short");
}

// Slot replies and slot files.
KAVEX_FUZZ_SEEDS(slot_file)
{
    // A zero-filled block of fixed size; each replace below puts in as many bytes as it takes out,
    // so the size and the later offsets stay put.
    std::string files(2322, '\0');
    files.replace(2, 6, "Slot A");
    // The explicit 14 carries the text past its inner NUL: 12 characters of path, the NUL and an
    // x. Without it the copy would end at the NUL and shorten the block.
    files.replace(266, 14, "/cards/a.mmf\0x", 14);
    fuzz::WriteSeed(folder, "files", std::string(1, '\x01') + files);
    std::string details(818, '\0');
    details[266] = 7;
    details.replace(282, 8, "CardPlug");
    details.replace(546, 33, std::string(33, 'T'));
    fuzz::WriteSeed(folder, "details", std::string(1, '\x03') + details);
    fuzz::WriteSeed(folder, "slot", std::string(1, '\x00') + "[CARD]\r\nORGNAME=/home/u/fonts.mmf\r\n");
    fuzz::WriteSeed(folder, "slot-empty", std::string(1, '\x00') + "[CARD]\r\nORGNAME=\r\n");
}

// Old card files with fonts, formats, descriptors and pictures.
KAVEX_FUZZ_SEEDS(card_file)
{
    const std::string card =
        "[MEMCARDS]\r\nCard name=Fonts\r\nTotalMemSize=512000\r\n"
        "[FONT1]\r\nName=A\r\nHeight=25\r\nWidth=9\r\nTT Weight=700\r\nFormat ID=5\r\n"
        "[FONT2]\r\nName=B\r\nFontDescriptor=desc.ini\r\nFormat ID=5\r\n[Format5]\r\nName=Latin\r\nCodes=32..127\r\n"
        "[BITMAP1]\r\nName=a\r\nAlias=Logo\r\nID=3\r\n[BITMAP2]\r\nName=b\r\nID=-1\r\n";
    const std::string descriptor = "[FONT DESCRIPTOR]\r\nChar 20=a,7\r\nChar 41=b,12\r\nChar FF=z,4660\r\n";
    // A NUL parts the card text from its descriptor. "card-300" differs from this seed only in the
    // first byte, and "empty" has no descriptor part.
    fuzz::WriteSeed(folder, "card", std::string(1, '\x01') + card + std::string(1, '\0') + descriptor);
    fuzz::WriteSeed(folder, "card-300", std::string(1, '\x00') + card + std::string(1, '\0') + descriptor);
    fuzz::WriteSeed(folder, "empty", std::string(1, '\x01') + "[MEMCARDS]\r\n");
}

// Memory-card files of our plug-in, written by its own writer.
KAVEX_FUZZ_SEEDS(mmf_card)
{
    TMmfCard card;
    card.OrgName = QStringLiteral("/home/u/cards/flash.mmf");
    card.Description = QStringLiteral("Fonts");
    card.CardSize = 1024000;
    TMmfFont font;
    font.Name = QStringLiteral("DejaVu Sans Book");
    font.FontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    font.Downloaded = true;
    font.DownloadId = 3;
    card.Fonts.push_back(font);
    TMmfPicture picture;
    picture.File = QStringLiteral("/home/u/logo.png");
    picture.Name = QStringLiteral("logo");
    picture.Width = 64;
    picture.Height = 32;
    card.Pictures.push_back(picture);
    fuzz::WriteSeed(folder, "card", WriteMmfCard(card));
    fuzz::WriteSeed(folder, "empty", WriteMmfCard(TMmfCard()));
}
