// The label's file: the stream slots the label is read from and written to
// (the compound label file's main stream and its named streams, a stock
// file's one plain stream, or the text form's file) and the reading and
// writing of the whole label (TLabelStream.cpp). Each label has one, made on
// first use: the documents, the stock files, the clipboard and the tests
// attach their streams to label.File().GetIO() and call Read or Write.
#pragma once

#include "components/lgood/TIO.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class TLabel;
class TProfileIO;
class TVariableStateLock;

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

    // The kept variable state (the state file beside the label file) that
    // print jobs share (TLabelLists.cpp). A print job, and a save, holds it
    // while it takes the kept values in and writes them back; a holder
    // holds once, and the state is held while any holder holds it. The
    // first hold waits for the state file's lock (another job on the same
    // state file ends first), then takes in what other jobs kept since this
    // label last read or wrote the file, for every variable whose kept value
    // has not changed here since. NoteKeptState records the kept values as
    // just read or written.
    // False, with the lock file and the system's reason in *why, when the
    // lock cannot be taken although the state file's folder can be written:
    // a job that went on would print values another job prints too. In a
    // folder that cannot be written the state file is never written either,
    // and the hold goes on without a lock.
    bool HoldKeptState(const void* holder, std::string* why = nullptr);
    void ReleaseKeptState(const void* holder);
    void NoteKeptState();
    // The label file whose state file is kept: the label's path, else its
    // document's; empty for a label never saved.
    std::string KeptStateLabelPath() const;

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
    // The kept variable state: its holders, the state file's lock while
    // held, and the kept values of the state file as this label last knew
    // them.
    std::set<const void*> keptStateHolders_;
    std::shared_ptr<TVariableStateLock> keptStateLock_;
    std::string keptStatePath_;
    std::map<std::string, std::string> keptState_;
};

// Holds a label's kept variable state for a scope.
class TKeptStateHold {
public:
    explicit TKeptStateHold(TLabelFile& file) : file_(file) { file_.HoldKeptState(this); }
    ~TKeptStateHold() { file_.ReleaseKeptState(this); }
    TKeptStateHold(const TKeptStateHold&) = delete;
    TKeptStateHold& operator=(const TKeptStateHold&) = delete;

private:
    TLabelFile& file_;
};
