// The XML form of the label stream (the XML export): the same named items
// as TIO, each an element whose name is the value name, with its kind in the
// attribute "type" and, inside a sub-stream, the sub-stream's number in
// "stream". Createtag and CloseCurrentTag nest elements.
//
// The document is well-formed XML 1.0 in UTF-8, written with Qt's XML
// writer. Characters that XML 1.0 cannot carry (the control characters other
// than tab, line feed and carriage return, such as the group separator of GS1
// data) are written as the hex tokens of the special characters, "<#1D>",
// and the element gets the attribute tokens="hex"; a reader of such an
// element expands "<#hh>" back into the character. Carriage returns are
// written as character references so that readers keep them.
#pragma once

#include "components/lgood/TIO.h"

#include <string>
#include <vector>

class TXmlIO : public TIO {
public:
    // Writes an XML document with the given root element into path when
    // closed (a new file renamed over the old one). Reading is not offered.
    explicit TXmlIO(const std::string& path, const char* rootElement = "KavexData");
    ~TXmlIO() override;

    // Opens a nested element; items and elements that follow go inside it.
    void Createtag(const char* name);
    void CloseCurrentTag();

    void Open() override;
    void Close() override;
    // The document written so far (for tests and callers that want text).
    std::string Text() const;

protected:
    void PutInt(const char* name, TIOKind kind, int64_t v) override;
    int64_t GetInt(TIOKind kind) override;
    void PutDouble(const char* name, double v) override;
    double GetDouble() override;
    void PutBool(const char* name, bool v) override;
    bool GetBool() override;
    void PutText(const char* name, const std::string& text) override;
    std::string GetText() override;
    void PutContents(const char* name, const TLumoContents& text) override;
    TLumoContents GetContents() override;
    void PutColor(const char* name, TColor color) override;
    TColor GetColor() override;
    void PutBlock(const char* name, const void* bytes, size_t size) override;
    std::vector<uint8_t> GetBlock() override;

private:
    // One piece of the document in the order written: an element opened by
    // Createtag, its end, or a value element.
    struct Node {
        enum Kind { Open, Close, Value } kind;
        std::string name;
        std::string type;
        int stream = 0;
        std::u16string value;
    };

    void Element(const char* name, const char* type, std::u16string value);
    [[noreturn]] void NoReading();

    std::string path_;
    std::string root_;
    std::vector<Node> nodes_;
    int open_ = 0;
    bool dirty_ = false;
};
