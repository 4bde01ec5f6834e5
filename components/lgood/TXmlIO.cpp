/*
 * Collects written items in memory and turns them into one XML document when saved. The Put
 * methods convert each value to UTF-16 text and hand it to Element, which appends it to the node
 * list, while Createtag and CloseCurrentTag append the marks that nest the items. Text replays
 * that list in order through the XML writer, and Close writes the result to the path. The order of
 * calls is therefore the order in the file. The Get methods throw, as this form has no reader.
 */
#include "components/lgood/TXmlIO.h"

#include "components/lgood/TLumoContents.h"
#include "platform/win/files/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

#include <cctype>
#include <cstdio>

namespace {

// Element names are made of letters, digits, '_', '-' and '.', starting with
// a letter or '_'; anything else becomes '_'.
std::string XmlName(const char* name, const char* fallback)
{
    std::string n = (name && *name) ? name : fallback;
    // For example "2nd item" becomes "_nd_item": the digit is refused only in first place, the
    // space anywhere.
    for (size_t i = 0; i < n.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(n[i]);
        bool ok = std::isalpha(c) || c == '_' || (i > 0 && (std::isdigit(c) || c == '-' || c == '.'));
        if (!ok)
            n[i] = '_';
    }
    return n;
}

// Judges a single unit and lets surrogates through, so Carried has to deal with those before
// asking.
bool XmlCarries(char16_t c)
{
    return c >= 0x20 ? (c != 0xFFFE && c != 0xFFFF) : (c == '\t' || c == '\n' || c == '\r');
}

// The text of a value as XML can carry it: control characters become hex
// tokens ("<#1D>"); a UTF-16 unit XML has no character for (U+FFFE, U+FFFF,
// a surrogate without its partner) becomes U+FFFD. tokens tells whether a
// token was written.
QString Carried(const std::u16string& value, bool& tokens)
{
    QString out;
    out.reserve(qsizetype(value.size()));
    tokens = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        // A complete pair is copied whole, and the increment below steps over its second half. The
        // length is tested before the next unit is read, so a first half at the very end falls to
        // the branch below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
            out += QChar(c);
            out += QChar(value[++i]);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += QChar(0xFFFD);
        } else if (XmlCarries(c)) {
            out += QChar(c);
        } else if (c < 0x20) {
            // Tab, line feed and carriage return were taken by the branch above. A token is five
            // characters and the terminator, which fits the buffer.
            char token[8];
            std::snprintf(token, sizeof token, "<#%02X>", unsigned(c));
            out += QLatin1String(token);
            tokens = true;
        } else {
            out += QChar(0xFFFD);
        }
    }
    return out;
}

} // namespace

TXmlIO::TXmlIO(const std::string& path, const char* rootElement) : path_(path), root_(XmlName(rootElement, "KavexData")) {}

// Saves what Close has not saved yet. An exception leaving a destructor would end the program, so
// a failed write is dropped here; a caller who must know of it has to call Close.
TXmlIO::~TXmlIO()
{
    try {
        if (dirty_)
            Close();
    } catch (const TXIO&) {
    }
}

// Resets only the stream number; nodes gathered so far stay in the document.
void TXmlIO::Open()
{
    current_ = 0;
}

void TXmlIO::Createtag(const char* name)
{
    nodes_.push_back({Node::Open, XmlName(name, "Element"), {}, 0, {}});
    ++open_;
    dirty_ = true;
}

void TXmlIO::CloseCurrentTag()
{
    // An unmatched close must not be recorded: on replay it would end the root element, and later
    // items would fall outside it.
    if (open_ == 0)
        return;
    nodes_.push_back({Node::Close, {}, {}, 0, {}});
    --open_;
}

// Builds the document afresh from the nodes without changing them, so it can be called repeatedly
// and between writes.
std::string TXmlIO::Text() const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QString::fromStdString(root_));
    for (const Node& node : nodes_) {
        switch (node.kind) {
        case Node::Open:
            xml.writeStartElement(QString::fromStdString(node.name));
            break;
        case Node::Close:
            xml.writeEndElement();
            break;
        case Node::Value: {
            bool tokens = false;
            const QString text = Carried(node.value, tokens);
            xml.writeStartElement(QString::fromStdString(node.name));
            xml.writeAttribute(QStringLiteral("type"), QString::fromStdString(node.type));
            // Items of the main stream, number 0, carry no stream attribute.
            if (node.stream)
                xml.writeAttribute(QStringLiteral("stream"), QString::number(node.stream));
            if (tokens)
                xml.writeAttribute(QStringLiteral("tokens"), QStringLiteral("hex"));
            // A carriage return as character data would reach a reader as a
            // line feed (XML's end-of-line handling): it goes as a reference.
            const QStringList lines = text.split(u'\r');
            // "A\rB" splits into "A" and "B" and is written as A&#13;B. A carriage return at the
            // end leaves an empty last piece, which still gets its reference but no character
            // data.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    xml.writeEntityReference(QStringLiteral("#13"));
                if (!lines[i].isEmpty())
                    xml.writeCharacters(lines[i]);
            }
            xml.writeEndElement();
            break;
        }
        }
    }
    // Elements left open and the root are closed by the end of the document.
    xml.writeEndDocument();
    return bytes.toStdString();
}

void TXmlIO::Close()
{
    current_ = 0;
    std::string error;
    if (!AtomicWriteFile(path_, Text(), &error))
        throw TXIO(error);
    // Cleared only after a successful write, so after a failure the destructor tries once more.
    // The nodes are kept, and a later Close writes the whole document again, not just the new
    // items.
    dirty_ = false;
}

void TXmlIO::Element(const char* name, const char* type, std::u16string value)
{
    // The stream number is stored with the item, so a later change of stream does not affect items
    // already written.
    nodes_.push_back({Node::Value, XmlName(name, "Value"), type, current_, std::move(value)});
    dirty_ = true;
}

void TXmlIO::NoReading()
{
    throw TXIO("the XML form can only be written");
}

namespace {

// Widens character by character, which is right only for plain ASCII such as the digits and hex
// codes passed here; other narrow text has to go through TLumoContents.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

void TXmlIO::PutInt(const char* name, TIOKind kind, int64_t v)
{
    // A character is written as its number under the type "char", so a value of 65 appears as 65
    // and not as a letter.
    Element(name, kind == TIOKind::Char ? "char" : "int", Ascii(std::to_string(v)));
}

void TXmlIO::PutDouble(const char* name, double v)
{
    char buf[40];
    // Seventeen significant digits are enough to get the same double back; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    Element(name, "double", Ascii(buf));
}

void TXmlIO::PutBool(const char* name, bool v)
{
    Element(name, "bool", v ? u"true" : u"false");
}

void TXmlIO::PutText(const char* name, const std::string& text)
{
    // Narrow texts are in the ANSI code page.
    Element(name, "string", TLumoContents(text).wide());
}

void TXmlIO::PutContents(const char* name, const TLumoContents& text)
{
    Element(name, "string", text.wide());
}

void TXmlIO::PutColor(const char* name, TColor color)
{
    char buf[16];
    // Two digits for each part, so red 255, green 128, blue 0 gives "#FF8000".
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", color.Red(), color.Green(), color.Blue());
    Element(name, "color", Ascii(buf));
}

void TXmlIO::PutBlock(const char* name, const void* bytes, size_t size)
{
    static const char kHexDigits[] = "0123456789abcdef";
    std::u16string v;
    v.reserve(2 * size);
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte goes first: 0x3F becomes "3f". A size of 0 gives an element
        // without text.
        v += char16_t(kHexDigits[b[i] >> 4]);
        v += char16_t(kHexDigits[b[i] & 15]);
    }
    Element(name, "hex", v);
}

// NoReading throws TXIO, so none of these readers returns a made-up value that a caller could take
// for stored data.
int64_t TXmlIO::GetInt(TIOKind) { NoReading(); }
double TXmlIO::GetDouble() { NoReading(); }
bool TXmlIO::GetBool() { NoReading(); }
std::string TXmlIO::GetText() { NoReading(); }
TLumoContents TXmlIO::GetContents() { NoReading(); }
TColor TXmlIO::GetColor() { NoReading(); }
std::vector<uint8_t> TXmlIO::GetBlock() { NoReading(); }
