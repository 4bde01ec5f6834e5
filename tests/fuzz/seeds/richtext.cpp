// Seeds of the paragraph and rich-text harnesses: records written by the
// objects themselves, and RTF written by our writer and by word processors.
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <QTextCursor>
#include <QTextDocument>

#include <sstream>

namespace {

std::string Record(TObject& object, bool defaults)
{
    std::ostringstream stream;
    TIO io;
    io.AttachSingleOutStream(&stream);
    io.Open();
    object.Save(io, defaults);
    io.Close();
    return stream.str();
}

const char* const WordProcessorRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman{\\*\\panose 0}Times;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Riched20}{\\info{\\title t}}\\viewkind4\\uc1"
    "\\pard\\qc\\f0\\fs24 Hello \\b bold\\b0 \\cf1 red\\cf0\\par\\pard\\f1\\fs36\\fl locked\\fl0  caf\\'e9 \\u8364?"
    "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\tab x\\line y\\bin4 abcd\\par}";

// Tables as office programs write them: cells ended by "\\cell", rows by
// "\\row", and cells that hold paragraphs of their own.
const char* const OfficeTableRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\listtext\\pard\\plain \\u8226\\'95\\tab}"
    "Item\\par\\trowd\\cellx2267\\cellx4535\\pard\\intbl{\\fs20 Crate}\\cell\\pard\\intbl{\\fs20 Weight}\\cell"
    "\\row\\pard\\trowd\\cellx2880{{\\pard\\intbl Row\\par}\\cell}{\\nestcell}\\intbl\\row\\nestrow}";

// A long rich text as our writer writes it: paragraphs in several sizes,
// faces and alignments, bold and coloured words and locked spans, about
// length characters of RTF.
std::string LongRichText(size_t length, bool locked)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    static const char* const words[] = {"Crate", "weight", "best", "fit", "of", "the", "label", "frame"};
    for (int i = 0; WriteRtf(doc).size() < length; ++i) {
        QTextCharFormat f;
        f.setFontPointSize(6 + (i * 7) % 43);
        f.setFontFamilies({i % 3 ? QStringLiteral("Liberation Sans") : QStringLiteral("Liberation Serif")});
        f.setFontWeight(i % 5 == 0 ? QFont::Bold : QFont::Normal);
        if (i % 11 == 0)
            f.setForeground(QColor(200, 0, 0));
        if (locked && i % 9 == 0)
            f.setProperty(RtfLockedProperty, true);
        QString line;
        for (int w = 0; w < 40; ++w)
            line += QString::fromLatin1(words[(i + w) % 8]) + QLatin1Char(' ');
        c.insertText(line, f);
        if (i % 4 == 3) {
            QTextBlockFormat b;
            b.setAlignment(i % 8 == 3 ? Qt::AlignHCenter : Qt::AlignRight);
            c.insertBlock(b);
        }
    }
    return WriteRtf(doc);
}

} // namespace

KAVEX_FUZZ_SEEDS(rtf_reader)
{
    fuzz::WriteSeed(folder, "word_processor", std::string(1, '\x11') + WordProcessorRtf);
    fuzz::WriteSeed(folder, "office_table", std::string(1, '\x11') + OfficeTableRtf);
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontPointSize(18);
    f.setFontWeight(QFont::Bold);
    c.insertText("Our writer", f);
    fuzz::WriteSeed(folder, "our_writer", std::string(1, '\x23') + WriteRtf(doc));
    fuzz::WriteSeed(folder, "plain", std::string(1, '\x02') + "plain text with \\fs24 in it");
}

KAVEX_FUZZ_SEEDS(paragraph_record)
{
    auto label = fuzz::MakeLabel();
    for (const int version : {29, 20}) {
        label->SetFileVersion(version);
        const char mode = char(version - 1);
        const std::string v = std::to_string(version);
        TParagraph paragraph(label.get(), 1, 100, 100);
        paragraph.Contents = "A paragraph of several words\r\nthat wraps into lines";
        paragraph.BestFit = true;
        paragraph.VariableHeight = version == 29;
        paragraph.Alignment = 0;
        TRTFText rich(label.get(), 2, 100, 100);
        rich.Contents = TLumoContents(WordProcessorRtf);
        rich.BestFit = true;
        fuzz::WriteSeed(folder, "paragraph" + v, std::string(1, mode) + '\0' + Record(paragraph, false));
        fuzz::WriteSeed(folder, "paragraph_defaults" + v,
                        std::string(1, char(mode | 0x20)) + '\0' + Record(paragraph, true));
        fuzz::WriteSeed(folder, "rich" + v, std::string(1, mode) + '\1' + Record(rich, false));
    }
    // Long rich texts, laid out (the second byte's bits 4 and 5 clear) with
    // best fit, with variable height and as they are, one also drawn.
    label->SetFileVersion(29);
    const struct {
        const char* name;
        size_t length;
        bool bestFit, variableHeight, locked;
        char second;
    } longTexts[] = {
        {"rich_long_best_fit", 60000, true, false, true, '\3'},
        {"rich_long_variable_height", 30000, false, true, false, '\5'},
        {"rich_long_drawn", 20000, true, false, true, '\1'},
        {"rich_long_as_it_is", 120000, false, false, false, '\7'},
    };
    for (const auto& t : longTexts) {
        TRTFText rich(label.get(), 3, 100, 100);
        rich.Contents = TLumoContents(LongRichText(t.length, t.locked));
        rich.BestFit = t.bestFit;
        rich.VariableHeight = t.variableHeight;
        rich.Rect = RECT{100, 100, 4100, 3100};
        fuzz::WriteSeed(folder, t.name, std::string(1, char(28)) + t.second + Record(rich, false));
    }
}
