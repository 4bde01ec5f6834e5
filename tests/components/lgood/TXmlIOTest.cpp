/*
 * Checks that exported XML is well formed and keeps its values, by writing it with TXmlIO and
 * reading it with Qt's independent reader. Parse turns the document into a flat list of values
 * with their element paths, and ExpandHexTokens undoes the escapes for characters that XML cannot
 * carry. The first test compares that list with a table of expected values. The second checks that
 * a file that cannot be created is reported at Close.
 */
#include "components/lgood/TXmlIO.h"
#include "components/lgood/TLumoContents.h"
#include "tests/support/TestHome.h"

#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

namespace t_xml_io_test {

namespace {

// One value element as an XML reader sees it.
struct ReadValue {
    QString path; // element names from the root down, joined by '/'
    QString type;
    // Empty when the element has no stream attribute.
    QString stream;
    QString text; // with hex tokens expanded where the element says so
};

// Expands the "<#hh>" tokens of an element marked tokens="hex".
QString ExpandHexTokens(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A token is five characters long, so i + 4 must still be inside the text. In "01<#1D>10"
        // it starts at index 2 and closes at index 6.
        if (text[i] == u'<' && i + 4 < text.size() && text[i + 1] == u'#' && text[i + 4] == u'>') {
            bool ok = false;
            const int code = text.mid(i + 2, 2).toInt(&ok, 16);
            // Text that only looks like a token, with no hex number or with 00 inside, is copied
            // unchanged.
            if (ok && code != 0) {
                out += QChar(code);
                // Moves to the closing bracket; the loop's own step then goes past it.
                i += 4;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Parses a document with Qt's XML reader; fails the test on any error.
std::vector<ReadValue> Parse(const std::string& document)
{
    std::vector<ReadValue> values;
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    // Holds the containers open at this point. Value elements are not put on it.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attributes = xml.attributes();
            // The type attribute tells a value from a container.
            if (attributes.hasAttribute(QStringLiteral("type"))) {
                ReadValue v;
                v.path = (path + QStringList{xml.name().toString()}).join(u'/');
                v.type = attributes.value(QStringLiteral("type")).toString();
                v.stream = attributes.value(QStringLiteral("stream")).toString();
                const bool tokens = attributes.value(QStringLiteral("tokens")) == QStringLiteral("hex");
                // This reads past the value's end tag, so the branch for end elements does not see
                // it and removes no container. The name has to be taken before this call.
                const QString text = xml.readElementText();
                v.text = tokens ? ExpandHexTokens(text) : text;
                values.push_back(v);
            } else {
                path << xml.name().toString();
            }
        } else if (xml.isEndElement() && !path.isEmpty()) {
            path.removeLast();
        }
    }
    // The loop also stops at a parse error, so a broken document shows up only here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << document;
    return values;
}

TEST(TXmlIO, EveryItemKindParsesAndReadsBackToTheSameText)
{
    // The separator has a literal of its own, because a hex escape takes in all hex digits that
    // follow and would swallow the "10".
    const std::string gs1 = std::string("01") + "09501101530003" + "\x1D" + "10ABC";
    // XML readers turn a plain CR LF into LF, so the CR comes back only if it was written in
    // escaped form.
    const std::u16string wide = u"\u20AC 5\r\nline\x1D" u"\u4E2D";
    const uint8_t block[] = {0x00, 0x1D, 0xFF};
    const std::string path = testsupport::HomePath("export.xml");
    {
        TXmlIO io(path);
        io.Createtag("Variables");
        io.Createtag("Variable");
        io.WriteInt("ID", 3);
        // Written as the number of the character, so 0x1D appears as 29.
        io.WriteChar("Separator", '\x1D');
        io.WriteDouble("Rate", 1.95583);
        // The byte E9 is a character of the narrow code page and has to arrive as é, in UTF-8 the
        // two bytes C3 A9.
        io.WriteString("Description", "a < b & \"c\" \xE9");
        io.WriteString("Value", gs1.c_str());
        io.WriteContents("Prefix", TLumoContents(wide));
        // Marks the items that follow with stream 19 until the reset, so Flag alone carries the
        // attribute.
        io.SetCurrentStream(19);
        io.WriteBool("Flag", true);
        io.ResetCurrentStream();
        io.WriteBlock("Block", block, sizeof block);
        io.CloseCurrentTag();
        // Characters not allowed in an element name become underscores. The leading digit and each
        // blank are replaced, which gives "__bad_name".
        io.Createtag("9 bad name"); // left open: closed by the document's end
        // Half a surrogate pair is no valid character and is replaced by U+FFFD.
        io.WriteContents("Broken", TLumoContents(std::u16string(u"a") + char16_t(0xD800) + u"b"));
        io.Close();
        EXPECT_THROW(io.ReadInt(), TXIO);
    }
    const std::vector<ReadValue> values = Parse(testsupport::ReadFile(path));
    std::map<QString, ReadValue> byPath;
    for (const ReadValue& v : values)
        byPath[v.path] = v;

    const struct {
        const char* path;
        const char* type;
        QString text;
    } expected[] = {
        {"KavexData/Variables/Variable/ID", "int", "3"},
        {"KavexData/Variables/Variable/Separator", "char", "29"},
        {"KavexData/Variables/Variable/Rate", "double", "1.95583"},
        {"KavexData/Variables/Variable/Description", "string", QString::fromUtf8("a < b & \"c\" \xC3\xA9")},
        {"KavexData/Variables/Variable/Value", "string", QString::fromStdString(gs1)},
        {"KavexData/Variables/Variable/Prefix", "string", QString::fromStdU16String(wide)},
        {"KavexData/Variables/Variable/Flag", "bool", "true"},
        {"KavexData/Variables/Variable/Block", "hex", "001dff"},
        {"KavexData/Variables/__bad_name/Broken", "string", QString::fromUtf8("a\xEF\xBF\xBD" "b")},
    };
    // Counting the list and not the map also catches a path written twice, which the map would
    // merge.
    ASSERT_EQ(values.size(), std::size(expected));
    for (const auto& e : expected) {
        // Checked first, since indexing the map with an absent path would insert an empty value.
        ASSERT_TRUE(byPath.count(e.path)) << e.path;
        const ReadValue& v = byPath[e.path];
        EXPECT_EQ(v.type.toStdString(), e.type) << e.path;
        EXPECT_EQ(v.text.toStdU16String(), e.text.toStdU16String()) << e.path;
    }
    EXPECT_EQ(byPath["KavexData/Variables/Variable/Flag"].stream.toStdString(), "19");
    EXPECT_TRUE(byPath["KavexData/Variables/Variable/ID"].stream.isEmpty());
}

TEST(TXmlIO, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    const std::string blocker = testsupport::HomePath("blocker");
    testsupport::WriteFile(blocker, "x");
    // A regular file cannot serve as a folder, so the export cannot be created whatever rights the
    // test runs with. The constructor and WriteInt still pass without an error.
    TXmlIO io(blocker + "/export.xml");
    io.WriteInt("ID", 1);
    EXPECT_THROW(io.Close(), TXIO);
    EXPECT_EQ(testsupport::ReadFile(blocker), "x");
}

} // namespace

}  // namespace t_xml_io_test
