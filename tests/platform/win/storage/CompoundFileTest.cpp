/*
 * Builds compound files on disk through TCompoundFile, TStorage and TGuid, opens them again and
 * compares what comes back with what went in. Many tests start from MakeSampleFile, which commits
 * a small known tree and returns its path, so that a fresh Open has to get the content from disk.
 * Edits go to a tree in memory; Commit and CommitAs write that tree out, and Revert puts back what
 * the disk holds. Expected bytes come from seeded generators and are recomputed at the point of
 * comparison. The external readers gsf and olefile check some files, because a mistake shared by
 * the reader and writer under test would cancel out. Later tests give Open damaged bytes.
 */
#include "platform/win/storage/CompoundFile.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>

namespace compound_file_test {

namespace fs = std::filesystem;
using testsupport::HomePath;
using testsupport::ReadFile;

using testsupport::WriteFile;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Deterministic content of a given length, different for every seed.
Bytes Pattern(size_t length, unsigned seed)
{
    Bytes b(length);
    // The standard fixes the output sequence of mt19937, so a seed gives the same bytes with every
    // standard library. The distribution classes carry no such promise, which is why the raw
    // output is cut to its low eight bits instead.
    std::mt19937 rng(seed);
    for (auto& c : b)
        c = uint8_t(rng());
    return b;
}

TGuid Guid(const char* text)
{
    // For well-formed literals only, since the result is dereferenced without a check. The
    // namespace-level constants below call this before main runs.
    return *TGuid::FromString(text);
}

std::string Quote(const std::string& s)
{
    // Inside single quotes the shell leaves spaces and the \001 of a stream name alone. The text
    // must not contain a single quote itself.
    return "'" + s + "'";
}

// Reads one stream with olefile, printed as hex.
std::string OlefileStreamHex(const std::string& path, const std::string& streamPath)
{
    std::string out;
    // Path and stream name travel as argv entries, so they need no second layer of escaping inside
    // the Python source. That source sits in single quotes for the shell and therefore uses none
    // of its own.
    testsupport::Run("/usr/bin/python3 -c 'import olefile,sys; "
        "print(olefile.OleFileIO(sys.argv[1]).openstream(sys.argv[2]).read().hex())' " +
            Quote(path) + " " + Quote(streamPath),
        &out);
    // Python's print ends with a newline; dropping it lets the result be compared directly with
    // Hex.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string Hex(const Bytes& b)
{
    // Lower case, high half first, to match the output of Python's bytes.hex(): 0xE0 becomes "e0".
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

// Every stream of a storage tree by path ("a/b/c"), with its bytes, and
// every storage's class id; used to compare two trees in full.
void Flatten(TStorage& s, const std::string& prefix, std::map<std::string, Bytes>* streams,
             std::map<std::string, std::string>* classIds)
{
    (*classIds)[prefix] = s.ClassId().ToString();
    // Elements lists direct children only, so deeper levels need the recursion. For the sample
    // file the class id map gets the keys "", "Object 1" and "Object 1/Empty". The last of these
    // holds no stream, so only that map can show that it survived.
    for (const auto& e : s.Elements()) {
        // The root has an empty prefix, and its elements get no leading slash. A slash is refused
        // in element names, so two different elements cannot end up with the same path.
        std::string path = prefix.empty() ? e.name : prefix + "/" + e.name;
        if (e.isStorage)
            Flatten(*s.OpenStorage(e.name), path, streams, classIds);
        else
            (*streams)[path] = *s.ReadStream(e.name);
    }
}

// The stream names a label file carries, with "LUMO Preview" beside them.
const char* const kLabelStreams[] = {
    "V30 Data", "V2R3 Data", "Tolmo", "V2R4 Data", "V2R5 Data", "V21R2 Data", "V21R6 Data", "Tolmo2",
    "V26 Data", "V3 Data", "V31 Data", "V32 Data", "V32 CP Storages", "V32 Background Picture",
    "V322 Data", "V33 Data", "V33 Revision History Data", "V36 Data", "V364 Data", "V365 Data",
    "V365+ Data", "V40 Data", "V401 Data", "OEM Data", "V402 Data", "V403 Data", "V404 Data",
    "RFIDTag Data", "V41 Data", "V5 Data", "V501 Data", "V502 Data", "V503 Data", "Barcodes Data",
    "Embedded Graphics Data", "V503 Enh Data", "RFID Plugin Data", "V52 Data",
    "Justification Stream Data", "GS1 128 CheckDigit Stream Data", "RTF Variable Height",
    "GS1 Expanded Stacked", "Marker Line", "Barcode Mils", "Barcode Codepage", "V54 Data",
    "Barcode Prefered Print", "V6 Data", "V61 Data", "LUMO Preview", "LUMO Preview Big"};

// The storage and the root get different ids, so mixing up the two would show.
const TGuid kStorageClass = Guid("{00020906-0000-0000-C000-000000000046}");
// No byte value occurs twice here, so bytes stored in the wrong order come back as a different
// text.
const TGuid kRootClass = Guid("{12345678-9ABC-DEF0-1122-334455667788}");

// A committed file: two root streams, a storage with a class id holding a
// stream and an empty storage, and a big stream past the small-block limit.
std::string MakeSampleFile(const std::string& name)
{
    std::string path = HomePath(name);
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    // EXPECT is used throughout this helper because the ASSERT macros return without a value and
    // compile only in functions returning void.
    EXPECT_TRUE(file) << error;
    TStorage& root = file->Root();
    EXPECT_TRUE(root.SetClassId(kRootClass));
    EXPECT_TRUE(root.WriteStream("Contents", ToBytes("main label stream")));
    EXPECT_TRUE(root.WriteStream("V30 Data", Pattern(300, 1)));
    // Big lies above the 4096-byte limit while the 300-byte and 90-byte streams lie below it, so
    // one sample file covers both ways of storing a stream.
    EXPECT_TRUE(root.WriteStream("Big", Pattern(70000, 2)));
    TStorage* part = root.CreateStorage("Object 1");
    EXPECT_TRUE(part);
    EXPECT_TRUE(part->SetClassId(kStorageClass));
    // An octal escape ends after three digits, which keeps the C out of it. Written as \x01 the
    // escape would swallow the C as another hex digit.
    EXPECT_TRUE(part->WriteStream("\001CompObj", Pattern(90, 3)));
    EXPECT_TRUE(part->CreateStorage("Empty"));
    // Without this the edits exist only in the tree in memory, and callers get nothing but the
    // path.
    EXPECT_TRUE(file->Commit(&error)) << error;
    return path;
}

} // namespace

TEST(TGuidText, RegistryFormRoundTripsAndKeepsByteOrder)
{
    auto g = TGuid::FromString("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}");
    ASSERT_TRUE(g);
    // The first three groups are stored with their low byte first and the last two as written:
    // F29F85E0 becomes E0 85 9F F2 and 4FF9 becomes F9 4F, but AB91 stays AB 91.
    const Bytes expected = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                            0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    EXPECT_EQ(Bytes(g->bytes.begin(), g->bytes.end()), expected);
    EXPECT_EQ(g->ToString(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}");
    // Input may lack the braces and use lower case; ToString gives braces and upper case whatever
    // the input looked like.
    EXPECT_EQ(TGuid::FromString("d5cdd502-2e9c-101b-9397-08002b2cf9ae")->ToString(),
              "{D5CDD502-2E9C-101B-9397-08002B2CF9AE}");
    // In turn: empty text, a last group of eleven digits instead of twelve, an X where the fourth
    // dash belongs, and a G that is no hex digit.
    for (const char* bad : {"", "{F29F85E0-4FF9-1068-AB91-08002B27B3D}", "{F29F85E0-4FF9-1068-AB91X08002B27B3D9}",
                            "{G29F85E0-4FF9-1068-AB91-08002B27B3D9}"})
        EXPECT_FALSE(TGuid::FromString(bad)) << bad;
}

TEST(TCompoundFile, TreeWithStoragesAndClassIdsSurvivesCommitAndReopen)
{
    std::string path = MakeSampleFile("sample.lbl");
    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->IsWritable());
    EXPECT_EQ(file->Path(), path);
    TStorage& root = file->Root();
    EXPECT_EQ(root.ClassId(), kRootClass);
    EXPECT_EQ(root.ReadStream("Contents"), ToBytes("main label stream"));
    EXPECT_EQ(root.ReadStream("V30 Data"), Pattern(300, 1));
    EXPECT_EQ(root.ReadStream("Big"), Pattern(70000, 2));
    // Names compare without regard to case and keep the case they were given.
    EXPECT_TRUE(root.HasStream("v30 DATA"));
    // HasStream and HasStorage each answer for their own kind, so an existing name of the other
    // kind gives false.
    EXPECT_FALSE(root.HasStorage("V30 Data"));
    EXPECT_TRUE(root.HasStorage("OBJECT 1"));
    EXPECT_FALSE(root.HasStream("Object 1"));
    EXPECT_FALSE(root.HasStream("V31 Data"));
    // A missing stream yields no value, which is distinct from a stream that exists with zero
    // bytes.
    EXPECT_FALSE(root.ReadStream("V31 Data"));
    EXPECT_FALSE(root.OpenStreamForRead("Object 1"));

    // Keyed by name so that the test does not depend on the order in which Elements returns its
    // entries.
    std::map<std::string, TStorageElement> byName;
    for (const auto& e : root.Elements())
        byName[e.name] = e;
    // Contents, V30 Data, Big and Object 1; what lies inside Object 1 is not counted. The check
    // has to stop the test on failure, because operator[] below would quietly add a default
    // element for an absent name.
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName["Big"].size, 70000u);
    EXPECT_TRUE(byName["Object 1"].isStorage);

    TStorage* part = root.OpenStorage("object 1");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Name(), "Object 1");
    EXPECT_EQ(part->ClassId(), kStorageClass);
    EXPECT_EQ(part->ReadStream("\001CompObj"), Pattern(90, 3));
    TStorage* empty = part->OpenStorage("Empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Elements().empty());
    // A storage that was not given a class id reads back with the null one.
    EXPECT_TRUE(empty->ClassId().IsNull());
    // Asking for a storage under the name of a stream gives a null pointer.
    EXPECT_FALSE(root.OpenStorage("Contents"));
}

TEST(TCompoundFile, IndependentReadersSeeWhatWasWritten)
{
    std::string path = MakeSampleFile("oracle.lbl");
    std::string listing;
    // Each expected entry begins with a space and ends with a newline, so a match needs the full
    // path at the end of a listing line and not just part of a longer name.
    ASSERT_EQ(testsupport::Run("gsf list " + Quote(path), &listing), 0) << listing;
    for (const char* entry : {" Contents\n", " V30 Data\n", " Big\n", " Object 1\n", " Object 1/\001CompObj\n",
                              " Object 1/Empty\n"})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << " missing in\n" << listing;

    EXPECT_EQ(OlefileStreamHex(path, "V30 Data"), Hex(Pattern(300, 1)));
    EXPECT_EQ(OlefileStreamHex(path, "Object 1/\001CompObj"), Hex(Pattern(90, 3)));
    std::string clsid;
    testsupport::Run("/usr/bin/python3 -c 'import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
        "print(o.root.clsid, o.getclsid(\"Object 1\"))' " + Quote(path),
        &clsid);
    // olefile prints class ids without braces, print puts one space between its two arguments, and
    // the newline is left on here because this output is not trimmed.
    EXPECT_EQ(clsid, "12345678-9ABC-DEF0-1122-334455667788 00020906-0000-0000-C000-000000000046\n");
}

TEST(TCompoundFile, EveryLabelStreamNameRoundTrips)
{
    std::string path = HomePath("streams.lbl");
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    ASSERT_TRUE(file) << error;
    // Sizes around the small-block sectors, the big sectors and the
    // small-stream limit of 4096 bytes, and empty.
    const size_t kSizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000, 200};
    auto sizeOf = [&](unsigned i) { return kSizes[i % std::size(kSizes)]; };
    unsigned seed = 10;
    for (const char* name : kLabelStreams) {
        ASSERT_TRUE(file->Root().WriteStream(name, Pattern(sizeOf(seed), seed))) << name << ": " << file->LastError();
        ++seed;
    }
    // Written apart from the table so that an empty stream is covered even if the table of sizes
    // changes.
    ASSERT_TRUE(file->Root().WriteStream("Empty", Bytes{}));
    ASSERT_TRUE(file->Commit(&error)) << error;

    auto again = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(again) << error;
    // Has to restart at the value used for writing, since both the size and the content of each
    // stream follow from it.
    seed = 10;
    for (const char* name : kLabelStreams) {
        EXPECT_EQ(again->Root().ReadStream(name), Pattern(sizeOf(seed), seed)) << name;
        ++seed;
    }
    // The stream must be present and hold nothing; a missing stream would compare unequal to an
    // empty Bytes.
    EXPECT_EQ(again->Root().ReadStream("Empty"), Bytes{});
    // One more than the table, for the stream named Empty. A name that had replaced another would
    // lower the count.
    EXPECT_EQ(again->Root().Elements().size(), std::size(kLabelStreams) + 1);

    std::string listing;
    ASSERT_EQ(testsupport::Run("gsf list " + Quote(path), &listing), 0);
    for (const char* name : kLabelStreams)
        EXPECT_NE(listing.find(std::string(" ") + name + "\n"), std::string::npos) << name;
    // This name has 30 characters, one below the longest allowed, and its seed of 49 gives it 4097
    // bytes, just past the small-stream limit.
    EXPECT_EQ(OlefileStreamHex(path, "GS1 128 CheckDigit Stream Data"),
              Hex(*again->Root().ReadStream("GS1 128 CheckDigit Stream Data")));
}

TEST(TCompoundFile, ReplacingOneStreamKeepsEverythingElseByteForByte)
{
    std::string path = MakeSampleFile("keep.lbl");
    std::string error;
    std::map<std::string, Bytes> before;
    std::map<std::string, std::string> classesBefore;
    {
        // The inner scopes drop each file object before the next Open, so each stage starts from
        // what is on disk.
        auto file = TCompoundFile::Open(path, false, &error);
        ASSERT_TRUE(file) << error;
        Flatten(file->Root(), "", &before, &classesBefore);
    }
    {
        auto file = TCompoundFile::Open(path, true, &error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->Root().WriteStream("V30 Data", ToBytes("replaced")));
        ASSERT_TRUE(file->Commit(&error)) << error;
    }
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(file) << error;
    std::map<std::string, Bytes> after;
    std::map<std::string, std::string> classesAfter;
    Flatten(file->Root(), "", &after, &classesAfter);
    // Patching the one changed entry into the old snapshot lets a single comparison also catch
    // streams that were lost, added or altered elsewhere.
    before["V30 Data"] = ToBytes("replaced");
    EXPECT_EQ(after, before);
    EXPECT_EQ(classesAfter, classesBefore);
    // The comparison above would also hold if the class id had been missing in both snapshots, so
    // one known value is checked outright.
    EXPECT_EQ(classesAfter["Object 1"], kStorageClass.ToString());
}

TEST(TCompoundFile, FileOfAnotherWriterKeepsItsStreamsAfterOurCommit)
{
    // gsf's own archiver builds the file from a folder tree.
    std::string src = HomePath("tree/Contents");
    WriteFile(src, "label");
    // 5000 bytes exceed the small-stream limit while "label" stays below it, so the foreign file
    // has streams of both kinds, the long one two storages deep.
    WriteFile(HomePath("tree/ObjectPool/_1234/Ole10Native"), std::string(5000, 'x'));
    std::string path = HomePath("other.lbl");
    std::string out;
    // Changing into the folder first makes Contents and ObjectPool elements of the root, with no
    // "tree" level above them.
    ASSERT_EQ(testsupport::Run("cd " + Quote(HomePath("tree")) + " && gsf createole " + Quote(path) + " Contents ObjectPool", &out),
              0)
        << out;

    std::string error;
    auto file = TCompoundFile::Open(path, true, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Root().WriteStream("V30 Data", ToBytes("new")));
    ASSERT_TRUE(file->Commit(&error)) << error;
    // The bytes are read with olefile, so a foreign stream that only our own reader could still
    // follow would be noticed.
    EXPECT_EQ(OlefileStreamHex(path, "Contents"), Hex(ToBytes("label")));
    EXPECT_EQ(OlefileStreamHex(path, "ObjectPool/_1234/Ole10Native"), Hex(Bytes(5000, 'x')));
    EXPECT_EQ(OlefileStreamHex(path, "V30 Data"), Hex(ToBytes("new")));
}

TEST(TCompoundFile, StreamsWriteReadAndSeekLikeIostreams)
{
    std::string path = HomePath("io.lbl");
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    ASSERT_TRUE(file) << error;
    TStorage& root = file->Root();

    auto out = root.CreateStream("V3 Data");
    ASSERT_TRUE(out);
    out->write("abcdef", 6);
    EXPECT_EQ(out->tellp(), 6);
    // What is written is in the tree at once, before the stream is closed.
    EXPECT_EQ(root.ReadStream("V3 Data"), ToBytes("abcdef"));
    // Moving back and putting one byte overwrites the c and leaves def behind it; the stream is
    // not cut off at the write position.
    out->seekp(2);
    out->put('X');
    EXPECT_EQ(out->tellp(), 3);
    // Six bytes plus two gives position 8. Writing Z there makes the stream nine bytes long, with
    // bytes 6 and 7 as the gap, and stepping back one from position 9 gives 8 again.
    out->seekp(2, std::ios::end);  // past the end: the gap reads as zeros
    out->write("Z", 1);
    out->seekp(-1, std::ios::cur);
    EXPECT_EQ(out->tellp(), 8);
    EXPECT_TRUE(out->good());
    EXPECT_EQ(root.ReadStream("V3 Data"), Bytes({'a', 'b', 'X', 'd', 'e', 'f', 0, 0, 'Z'}));

    auto in = root.OpenStreamForRead("v3 data");
    ASSERT_TRUE(in);
    char buf[4] = {};
    in->read(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "abX");
    EXPECT_EQ(in->tellg(), 3);
    in->seekg(-1, std::ios::end);
    EXPECT_EQ(in->get(), 'Z');
    // Reading at the end sets both eofbit and failbit. A seekg does nothing while failbit is set,
    // hence the clear before the next move.
    EXPECT_EQ(in->get(), std::char_traits<char>::eof());
    EXPECT_TRUE(in->eof());
    in->clear();
    in->seekg(1);
    EXPECT_EQ(in->peek(), 'b');
    in->seekg(100);  // readers cannot move past the end
    EXPECT_TRUE(in->fail());
    in->clear();
    // tellg reports -1 while the stream has failed, so it is asked only after clear. The refused
    // seek left the position at 1, and peek had not advanced it.
    EXPECT_EQ(in->tellg(), 1);

    // A stream that is never closed still holds its bytes at commit.
    auto pending = root.CreateStream("V31 Data");
    *pending << "written, not closed";
    // Both writers are still open here; Commit takes the bytes in the tree without waiting for
    // them to be closed.
    ASSERT_TRUE(file->Commit(&error)) << error;
    auto again = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->Root().ReadStream("V31 Data"), ToBytes("written, not closed"));
    EXPECT_EQ(again->Root().ReadStream("V3 Data")->size(), 9u);
}

TEST(TCompoundFile, OpenStreamsOutliveDestroyRevertAndReplace)
{
    std::string path = MakeSampleFile("shared.lbl");
    std::string error;
    auto file = TCompoundFile::Open(path, true, &error);
    ASSERT_TRUE(file) << error;
    TStorage& root = file->Root();

    // The reader and the writer are opened before the edits, so each has to cope with its element
    // vanishing from the tree under it.
    auto reader = root.OpenStreamForRead("Contents");
    auto writer = root.CreateStream("V30 Data");
    ASSERT_TRUE(reader && writer);
    ASSERT_TRUE(root.DestroyElement("CONTENTS"));
    EXPECT_FALSE(root.HasStream("Contents"));
    // The extra parentheses keep this from being parsed as a function declaration.
    // istreambuf_iterator also keeps the spaces, which istream_iterator would skip.
    std::string text((std::istreambuf_iterator<char>(*reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "main label stream");

    // Replacing the stream detaches the old writer: its bytes no longer reach the tree.
    ASSERT_TRUE(root.WriteStream("V30 Data", ToBytes("fresh")));
    *writer << "stale";
    // Writing through a detached stream is no error; the bytes simply do not show up in the tree.
    EXPECT_TRUE(writer->good());
    EXPECT_EQ(root.ReadStream("V30 Data"), ToBytes("fresh"));

    ASSERT_TRUE(file->Revert(&error)) << error;
    *writer << " and more";
    EXPECT_TRUE(writer->good());
    // The root is the same object, holding what the file holds.
    EXPECT_EQ(&root, &file->Root());
    // Nothing was committed, so the destroyed stream is back and V30 Data has its 300 bytes again,
    // not "fresh" or anything from the writer.
    EXPECT_EQ(root.ReadStream("Contents"), ToBytes("main label stream"));
    EXPECT_EQ(root.ReadStream("V30 Data"), Pattern(300, 1));
    EXPECT_EQ(root.ClassId(), kRootClass);
}

TEST(TCompoundFile, RevertDropsChanges)
{
    std::string path = MakeSampleFile("revert.lbl");
    std::string original = ReadFile(path);
    std::string error;
    auto file = TCompoundFile::Open(path, true, &error);
    ASSERT_TRUE(file) << error;
    TStorage& root = file->Root();
    // One change of each kind follows: destroying, renaming, adding and setting a class id. Each
    // is checked on its own after the Revert.
    ASSERT_TRUE(root.DestroyElement("Object 1"));
    ASSERT_TRUE(root.RenameElement("Big", "Bigger"));
    ASSERT_TRUE(root.WriteStream("New", ToBytes("x")));
    ASSERT_TRUE(root.SetClassId(TGuid{}));
    ASSERT_TRUE(file->Revert(&error)) << error;
    EXPECT_TRUE(root.HasStorage("Object 1"));
    EXPECT_TRUE(root.HasStream("Big"));
    EXPECT_FALSE(root.HasStream("Bigger"));
    EXPECT_FALSE(root.HasStream("New"));
    EXPECT_EQ(root.ClassId(), kRootClass);
    // Neither the edits nor the Revert may have touched the file on disk.
    EXPECT_EQ(ReadFile(path), original);

    // An empty file commits and reads back empty.
    std::string emptyPath = HomePath("empty.lbl");
    auto empty = TCompoundFile::Create(emptyPath, &error);
    ASSERT_TRUE(empty && empty->Commit(&error)) << error;
    auto emptyAgain = TCompoundFile::Open(emptyPath, false, &error);
    ASSERT_TRUE(emptyAgain) << error;
    EXPECT_TRUE(emptyAgain->Root().Elements().empty());

    // A new file that never reached the disk reverts to empty.
    auto fresh = TCompoundFile::Create(HomePath("new.lbl"), &error);
    ASSERT_TRUE(fresh) << error;
    ASSERT_TRUE(fresh->Root().WriteStream("A", ToBytes("a")));
    // With no file to read back, Revert succeeds and leaves an empty tree rather than reporting a
    // read error.
    ASSERT_TRUE(fresh->Revert(&error));
    EXPECT_TRUE(fresh->Root().Elements().empty());
    // Create alone puts nothing on disk; a file appears only with a commit.
    EXPECT_FALSE(fs::exists(HomePath("new.lbl")));
}

TEST(TCompoundFile, ElementsAreCreatedReplacedRenamedAndDestroyed)
{
    std::string error;
    auto file = TCompoundFile::Create(HomePath("edit.lbl"), &error);
    ASSERT_TRUE(file) << error;
    TStorage& root = file->Root();
    ASSERT_TRUE(root.WriteStream("V30 Data", ToBytes("one")));
    // Same name in other letter case replaces, and the new spelling is kept.
    ASSERT_TRUE(root.WriteStream("v30 data", ToBytes("two")));
    ASSERT_EQ(root.Elements().size(), 1u);
    EXPECT_EQ(root.Elements()[0].name, "v30 data");
    EXPECT_EQ(root.ReadStream("V30 DATA"), ToBytes("two"));

    // A storage replaces a stream of the same name and the other way round.
    TStorage* st = root.CreateStorage("V30 Data");
    ASSERT_TRUE(st);
    EXPECT_TRUE(root.HasStorage("V30 Data"));
    ASSERT_TRUE(st->WriteStream("inner", ToBytes("i")));
    // The storage goes together with its stream "inner", and st is not used again after this.
    ASSERT_TRUE(root.WriteStream("V30 Data", ToBytes("three")));
    EXPECT_TRUE(root.HasStream("V30 Data"));
    ASSERT_EQ(root.Elements().size(), 1u);

    ASSERT_TRUE(root.WriteStream("Other", ToBytes("o")));
    // Renaming does not replace, unlike writing and creating: a name taken by another element is
    // refused, in any letter case.
    EXPECT_FALSE(root.RenameElement("V30 Data", "OTHER"));
    EXPECT_FALSE(root.RenameElement("Missing", "Fine"));
    // The new name matches the element itself, which must not count as a clash.
    ASSERT_TRUE(root.RenameElement("v30 DATA", "V30 data"));  // a change of case only
    EXPECT_EQ(root.Elements()[0].name, "V30 data");
    ASSERT_TRUE(root.RenameElement("Other", "Renamed"));
    EXPECT_EQ(root.ReadStream("renamed"), ToBytes("o"));
    EXPECT_FALSE(root.DestroyElement("Other"));
    // The message names the element that was asked for.
    EXPECT_NE(file->LastError().find("Other"), std::string::npos);
    ASSERT_TRUE(root.DestroyElement("Renamed"));
    EXPECT_EQ(root.Elements().size(), 1u);
}

// One row of the name table: a UTF-8 element name and whether the creating calls must accept it.
struct NameCase {
    const char* name;
    bool allowed;
};

class ElementNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ElementNames, AreCheckedByEveryCreatingCall)
{
    const NameCase& c = GetParam();
    std::string error;
    std::string path = HomePath("names.lbl");
    auto file = TCompoundFile::Create(path, &error);
    ASSERT_TRUE(file) << error;
    TStorage& root = file->Root();
    ASSERT_TRUE(root.WriteStream("Start", ToBytes("s")));
    // For an allowed name each call works on the result of the one before: Start takes the name,
    // two streams replace it in turn, and last a storage does. That is why a storage is expected
    // under the name after reopening.
    EXPECT_EQ(root.RenameElement("Start", c.name), c.allowed) << c.name;
    EXPECT_EQ(root.WriteStream(c.name, ToBytes("w")), c.allowed);
    EXPECT_EQ(bool(root.CreateStream(c.name)), c.allowed);
    EXPECT_EQ(bool(root.CreateStorage(c.name)), c.allowed);
    if (!c.allowed) {
        EXPECT_FALSE(file->LastError().empty());
        // A refused call must leave the tree as it was, with Start as its only element.
        EXPECT_EQ(root.Elements().size(), 1u);
        return;
    }
    // The same name may occur again inside another storage, since names need to be unique only
    // among the children of one parent.
    ASSERT_TRUE(root.CreateStorage("Sub")->WriteStream(c.name, ToBytes("deep")));
    ASSERT_TRUE(file->Commit(&error)) << error;
    auto again = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(again->Root().HasStorage(c.name));
    EXPECT_EQ(again->Root().OpenStorage("Sub")->ReadStream(c.name), ToBytes("deep"));
    EXPECT_EQ(again->Root().OpenStorage("Sub")->Elements()[0].name, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ElementNames,
    ::testing::Values(NameCase{"\005SummaryInformation", true},
                      NameCase{"\005DocumentSummaryInformation", true},  // 28 characters
                      NameCase{"1234567890123456789012345678901", true},  // 31
                      NameCase{"12345678901234567890123456789012", false}, // 32
                      NameCase{"Ünïcodé Straße ÆØÅ 123456789012", true},     // 31 non-ASCII
                      NameCase{"Ünïcodé Straße ÆØÅ 1234567890123", false},   // 32 non-ASCII
                      NameCase{"", false}, NameCase{"a/b", false}, NameCase{"a\\b", false},
                      NameCase{"a:b", false}, NameCase{"a!b", false}, NameCase{"\xFF\xFE bad", false}));

TEST(TCompoundFile, UnicodeNamesCompareWithoutCase)
{
    std::string error;
    auto file = TCompoundFile::Create(HomePath("u.lbl"), &error);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Root().WriteStream("Ünïcodé Data", ToBytes("u")));
    EXPECT_TRUE(file->Root().HasStream("üNÏCODÉ DATA"));
    // Only case is ignored; accents still tell two names apart.
    EXPECT_FALSE(file->Root().HasStream("Unicode Data"));
    // A character whose upper case is ASCII matches it though the names'
    // bytes differ in number; ASCII names differ by a letter or a length.
    ASSERT_TRUE(file->Root().WriteStream("Flags", ToBytes("f")));
    EXPECT_TRUE(file->Root().HasStream("FLAGS"));
    // The long s takes two bytes in UTF-8, so this name has six bytes against the five of "Flags".
    // Comparing byte lengths first would wrongly reject it.
    EXPECT_TRUE(file->Root().HasStream("flag\u017F"));  // long s, upper case S
    EXPECT_FALSE(file->Root().HasStream("Flag"));
    EXPECT_FALSE(file->Root().HasStream("Flagz"));
    EXPECT_FALSE(file->Root().HasStream("Flags "));
}

TEST(TCompoundFile, ReadOnlyFileRefusesEveryChange)
{
    std::string path = MakeSampleFile("ro.lbl");
    std::string original = ReadFile(path);
    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(file) << error;
    TStorage& root = file->Root();
    EXPECT_FALSE(root.WriteStream("V30 Data", ToBytes("x")));
    // The refused call leaves its reason in LastError, while Commit hands its own back through the
    // error argument.
    EXPECT_NE(file->LastError().find("read-only"), std::string::npos);
    EXPECT_FALSE(root.CreateStream("New"));
    EXPECT_FALSE(root.CreateStorage("New"));
    EXPECT_FALSE(root.DestroyElement("Contents"));
    EXPECT_FALSE(root.RenameElement("Contents", "Other"));
    EXPECT_FALSE(root.SetClassId(TGuid{}));
    // The refusal has to reach nested storages too, not just the root.
    EXPECT_FALSE(root.OpenStorage("Object 1")->WriteStream("x", ToBytes("x")));
    EXPECT_FALSE(file->Commit(&error));
    EXPECT_NE(error.find("read-only"), std::string::npos);
    EXPECT_EQ(root.ReadStream("V30 Data"), Pattern(300, 1));
    EXPECT_EQ(ReadFile(path), original);

    // Saved under another name it becomes an ordinary writable file.
    std::string copy = HomePath("copy.lbl");
    // CommitAs is allowed on a read-only file because it writes elsewhere. On success the object
    // moves over to the new path and becomes writable, and the root reference taken earlier stays
    // usable.
    ASSERT_TRUE(file->CommitAs(copy, &error)) << error;
    EXPECT_EQ(file->Path(), copy);
    EXPECT_TRUE(file->IsWritable());
    ASSERT_TRUE(root.WriteStream("V30 Data", ToBytes("x")));
    ASSERT_TRUE(file->Commit(&error)) << error;
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(TCompoundFile::Open(copy, false, &error)->Root().ReadStream("V30 Data"), ToBytes("x"));
}

TEST(TCompoundFile, FileWithoutWritePermissionOpensOnlyForReading)
{
    std::string path = MakeSampleFile("perm.lbl");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    // Missing write permission is reported by Open itself and not put off until the first commit,
    // when edits would already be at stake.
    EXPECT_FALSE(TCompoundFile::Open(path, true, &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_TRUE(TCompoundFile::Open(path, false, &error)) << error;
}

TEST(TCompoundFile, CommitKeepsPermissionsOfTheOldFile)
{
    std::string path = MakeSampleFile("mode.lbl");
    // A commit replaces the old file with a newly written one, so the mode has to be carried over.
    // 0640 differs from the 0644 a new file commonly gets, which makes a lost mode visible.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    auto file = TCompoundFile::Open(path, true, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Commit(&error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(TCompoundFile, FailedCommitLeavesOldFilesAndNoTemporaryFile)
{
    std::string path = MakeSampleFile("good.lbl");
    std::string original = ReadFile(path);
    std::string error;
    auto file = TCompoundFile::Open(path, true, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Root().WriteStream("V30 Data", ToBytes("changed")));

    // The folder of the target is a regular file: no temporary file can be made.
    EXPECT_FALSE(file->CommitAs(path + "/inside.lbl", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    // A failed CommitAs must not move the object to the new path, or the next Commit would go to
    // the wrong place.
    EXPECT_EQ(file->Path(), path);

    // The target is a folder: the new file is written but cannot replace it,
    // and is removed again.
    std::string folder = HomePath("folder.lbl/keep");
    WriteFile(folder, "x");
    // Writing the file "keep" was only a means to get folder.lbl as a directory; the target is
    // that directory.
    folder = fs::path(folder).parent_path().string();
    EXPECT_FALSE(file->CommitAs(folder, &error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(folder));
    size_t entries = 0;
    // Relies on the home folder holding nothing but what this test made, so a leftover file under
    // any name breaks the count even without ".tmp" in it.
    for (const auto& e : fs::directory_iterator(testsupport::Home())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // good.lbl and folder.lbl
    EXPECT_EQ(ReadFile(path), original);

    // A new file in a folder that does not exist is refused at once.
    EXPECT_FALSE(TCompoundFile::Create(HomePath("none") + "/sub/new.lbl", &error));
    EXPECT_NE(error.find("folder"), std::string::npos);

    // The file still commits to its own path afterwards.
    EXPECT_EQ(file->Path(), path);
    // The edit made at the start is still in the tree after both failures and reaches the disk
    // now.
    ASSERT_TRUE(file->Commit(&error)) << error;
    EXPECT_EQ(TCompoundFile::Open(path, false, &error)->Root().ReadStream("V30 Data"), ToBytes("changed"));
}

// ------------------------------------------------------------------ damaged files

namespace {

// One way to damage a file. The label also becomes the test's name, so labels must stay distinct
// once other characters are replaced by underscores. As make is a plain function pointer, its
// lambdas cannot capture anything.
struct DamageCase {
    const char* label;
    std::string (*make)(const std::string& good);  // file bytes from a good file's bytes
    const char* expected;
};

std::string SetLe32(std::string b, size_t offset, uint32_t v)
{
    // Lowest byte first: 0x40000000 is stored as 00 00 00 40. The string was passed by value, so
    // the caller's copy stays intact, and offset plus four must lie within it.
    for (int i = 0; i < 4; ++i)
        b[offset + size_t(i)] = char(v >> (8 * i));
    return b;
}

// The expected message depends on the signature in the first eight bytes: without it a file is no
// compound file, with it any later fault counts as damage. The patched rows change nothing before
// offset 30, so they get past the signature check.
const DamageCase kDamage[] = {
    {"zero length", [](const std::string&) { return std::string(); }, "not a compound file"},
    {"random bytes",
     [](const std::string&) {
         Bytes b = Pattern(4096, 99);
         return std::string(b.begin(), b.end());
     },
     "not a compound file"},
    {"text file", [](const std::string&) { return std::string("[GENERAL]\r\nMagic=LumoLabel\r\n"); },
     "not a compound file"},
    {"signature only", [](const std::string& g) { return g.substr(0, 8); }, "damaged or truncated"},
    {"header only", [](const std::string& g) { return g.substr(0, 512); }, "damaged or truncated"},
    {"cut in half", [](const std::string& g) { return g.substr(0, g.size() / 2); }, "damaged or truncated"},
    {"cut at 1600", [](const std::string& g) { return g.substr(0, 1600); }, "damaged or truncated"},
    {"absurd FAT sector count", [](const std::string& g) { return SetLe32(g, 44, 0x7FFFFFFF); },
     "damaged or truncated"},
    {"absurd directory sector", [](const std::string& g) { return SetLe32(g, 48, 0xFFFFFF00); },
     "damaged or truncated"},
    {"absurd mini FAT count", [](const std::string& g) { return SetLe32(g, 64, 0x40000000); },
     "damaged or truncated"},
    {"absurd DIFAT count", [](const std::string& g) { return SetLe32(g, 72, 0x40000000); },
     "damaged or truncated"},
    {"FAT sector beyond the end", [](const std::string& g) { return SetLe32(g, 76, 0x00100000); },
     "damaged or truncated"},
    {"bad sector shift",
     [](const std::string& g) {
         std::string b = g;
         // Taken as a shift, 30 would mean sectors of 1073741824 bytes, far larger than the whole
         // file.
         b[30] = 30;
         return b;
     },
     "damaged or truncated"},
};

} // namespace

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, FailsToOpenWithAClearErrorAndIsLeftAlone)
{
    const DamageCase& c = GetParam();
    std::string good = ReadFile(MakeSampleFile("good.lbl"));
    std::string path = HomePath("damaged.lbl");
    std::string bytes = c.make(good);
    WriteFile(path, bytes);
    // Both modes are tried because opening for writing must not repair or otherwise touch a file
    // it rejects, which the comparison after the loop confirms.
    for (bool writable : {false, true}) {
        std::string error;
        EXPECT_FALSE(TCompoundFile::Open(path, writable, &error)) << c.label;
        // The whole message is compared, so the path in front and the wording are both fixed by
        // this test.
        EXPECT_EQ(error, path + ": " + c.expected) << c.label;
    }
    EXPECT_EQ(ReadFile(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             std::string name;
                             // Test names may not contain spaces, so "zero length" becomes
                             // "zero_length". The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (const char* p = info.param.label; *p; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

TEST(TCompoundFile, MissingFileAndFolderFailToOpen)
{
    std::string error;
    EXPECT_FALSE(TCompoundFile::Open(HomePath("missing.lbl"), false, &error));
    // The system's own reason is part of the text, which sets a missing file apart from one that
    // exists but has the wrong content.
    EXPECT_EQ(error, HomePath("missing.lbl") + ": cannot be read (No such file or directory)");
    // A folder counts as existing but with the wrong content, so its message differs from that of
    // a missing file.
    EXPECT_FALSE(TCompoundFile::Open(testsupport::Home(), false, &error));
    EXPECT_NE(error.find("not a compound file"), std::string::npos);
}

TEST(TCompoundFile, CorruptedBytesNeverCrashTheReader)
{
    // Bytes of a good file overwritten at many places, one place at a time:
    // each open either fails with an error or gives a tree that commits.
    std::string good = ReadFile(MakeSampleFile("good.lbl"));
    std::string path = HomePath("fuzz.lbl");
    // The fixed seed makes the 300 rounds the same in every run, so a failing round can be
    // reproduced.
    std::mt19937 rng(1234);
    int failed = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        // Mostly the header, FAT and directory sectors, where damage matters.
        size_t at = round % 2 ? rng() % 2048 : rng() % bytes.size();
        // Odd rounds hit the first 2048 bytes and even ones any place; every third round changes
        // 48 bytes and the others 4. Round 0 puts 48 bytes anywhere, round 1 puts 4 near the start
        // and round 3 puts 48 near the start.
        int burst = round % 3 == 0 ? 48 : 4;
        // The index wraps, so a burst that starts near the end continues at the front instead of
        // running past the buffer.
        for (int i = 0; i < burst; ++i)
            bytes[(at + size_t(i)) % bytes.size()] = char(rng());
        WriteFile(path, bytes);
        std::string error;
        auto file = TCompoundFile::Open(path, false, &error);
        if (!file) {
            ++failed;
            EXPECT_FALSE(error.empty());
            continue;
        }
        // Committing a copy makes the accepted tree prove itself beyond Open. A refusal is fine
        // too, as long as it gives a reason; error is declared inside the loop so that no text
        // from an earlier round can stand in for one.
        EXPECT_TRUE(file->CommitAs(HomePath("fuzz-copy.lbl"), &error) || !error.empty());
    }
    // If no round were rejected, the damage would not be reaching the parts that Open checks and
    // the test would show little.
    EXPECT_GT(failed, 0);
}

}  // namespace compound_file_test
