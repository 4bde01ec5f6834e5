// The label's file: the stream slots the label is read from and written to
// (the compound label file's main stream and its named streams, a stock
// file's one plain stream, or the text form's file) and the reading and
// writing of the whole label (TLabelStream.cpp). Each label has one, made on
// first use: the documents, the stock files, the clipboard and the tests
// attach their streams to label.File().GetIO() and call Read or Write.
#pragma once

#include "components/lgood/TIO.h"

#include <cstdint>
#include <memory>
#include <string>

class TLabel;
class TProfileIO;

class TLabelFile {
public:
    explicit TLabelFile(TLabel& label) : label_(label) {}
    TLabelFile(const TLabelFile&) = delete;
    TLabelFile& operator=(const TLabelFile&) = delete;

    // The label's stream: 57 input and 57 output slots (0 the main stream).
    TIO& GetIO() { return io_; }
    // The file the text form is read from and written to; empty: the
    // label's file path.
    void SetProfilePath(const std::string& path) { profilePath_ = path; }
    // A read or write of the label's own file is running: the variable
    // state file beside it goes with the variables.
    bool IsRunning() const { return running_; }

    // Reads the whole label from the attached streams (or, in the text
    // form, from the profile file). False when reading was refused or
    // failed; the label's LastStreamError then says why and
    // LastStreamMessage names the message shown (0 when none). TXOwl for a
    // failure the callers report.
    bool Read();
    // Writes the whole label; false when a list could not be written.
    bool Write();

private:
    // What a stock's definition sets over the file's items.
    struct TStockKeys;

    // Reading: the head (the text form's section or the stream's header,
    // version and format level), false when the version is refused; the
    // stock definition's keys over the settings read; the printer items
    // with the printer bound to them; the lists; the records after them.
    bool ReadHead(std::unique_ptr<TProfileIO>& profile);
    TStockKeys ReadStockKeys();
    bool ReadPrinter(TIO& io, const TStockKeys& stock, int32_t version, bool textForm);
    bool ReadLists(TIO& io, int32_t version);
    void ReadLabelRecords(TIO& io, TProfileIO* profile, const TStockKeys& stock, bool textForm);
    void ApplyStockBackground(const TStockKeys& stock);
    void ReportAdjustedObjects();

    // Writing: the head, the printer items, the lists, the records after
    // them.
    std::unique_ptr<TProfileIO> WriteHead(int32_t version);
    void WritePrinter(TIO& io, int32_t version, bool textForm);
    void WriteLists(TIO& io, int32_t version);
    void WriteLabelRecords(TIO& io, TProfileIO* profile);

    TLabel& label_;
    TIO io_;
    std::string profilePath_;
    bool running_ = false;
};
