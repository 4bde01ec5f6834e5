// The text form of the label stream: TProfileIO writes the same items as TIO
// into the sections of an INI-style text file (the text label form and
// variable profiles). The XML form is TXmlIO (TXmlIO.h).
//
// TProfileIO forms the keys itself: within the section chosen by SetSection,
// every item takes the next topic number of its sub-stream, and its key is
// the section's key prefix followed by that number ("label3"); items of a
// sub-stream n carry "S<n>_" before the number ("varS19_1"), items inside a
// counter carry the topic the counter started at, then "C<counter>_<index>"
// ("set2C3_1"). A value name,
// when given, follows after a dot ("var1.ID"); readers find the item by the
// part before the dot, so the order of reads alone decides. The first item of
// section "GENERAL" in the main stream is stored under the key "Magic", where
// the text-form test of a label file looks for it.
#pragma once

#include "components/lgood/TIO.h"

#include <memory>
#include <string>
#include <vector>

class TProfileIO : public TIO {
public:
    // A profile over a file. An existing file is read so that its items can
    // be read back; written items are saved by Close (or when the last copy
    // goes away), as a new file renamed over the old one.
    explicit TProfileIO(const std::string& path);
    // A section stream: same file and options, fresh section and counters.
    TProfileIO(const TProfileIO& other);
    ~TProfileIO() override;

    void SetSection(const char* section, const char* keyPrefix);
    const std::string& GetSection() const { return section_; }
    // Numbered repeated keys: items between StartCounter(n) and StopCounter
    // are keyed by counter n and their index in it.
    void StartCounter(int counter);
    void StopCounter();
    // Skips one item position (writers and readers skip alike, so that the
    // items after an optional group keep their keys).
    void GetNextTopic();

    void SetVersion(int version) { version_ = version; }
    int GetVersion() const { return version_; }

    void SetCurrentStream(int n) override;
    void ResetCurrentStream() override;
    void Open() override;
    // Saves written items; throws TXIO when the file cannot be written (the
    // old file is then left as it was).
    void Close() override;

    const std::string& Path() const;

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
    struct Document;

    std::string NextKeyBase();
    void Put(const char* name, const std::string& value);
    std::string Get(const char* what);

    std::shared_ptr<Document> doc_;
    std::string section_;
    std::string prefix_;
    std::array<int, MaxStreams> topics_{};
    int counter_ = 0;
    int counterTopic_ = 0;
    int counterIndex_ = 0;
    int version_ = 0;
};
