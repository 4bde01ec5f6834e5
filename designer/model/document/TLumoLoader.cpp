#include "designer/model/document/TLumoLoader.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LabelTexts.h"
#include "platform/win/storage/PropertySet.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/storage/CompoundFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The stream header and the longest text the head keeps.
constexpr const char* StreamHeader = "LumoPower";
constexpr int HeadTextSize = 256;
// The largest preview side the loader decodes (previews are 100 and 300
// pixels square).
constexpr int64_t MaxPreviewSide = 1024;
// The newest stream version a label file may carry.
constexpr int32_t NewestVersion = 29;

std::string ReadHeadText(TIO& io, int size)
{
    std::vector<char> buffer(size_t(size) + 1, 0);
    io.ReadCString(buffer.data(), size);
    return buffer.data();
}

// A whole text stands for the head's narrow text while that is its narrow
// form.
void TakeWhole(TLumoContents& shown, const TLumoContents& whole)
{
    if (whole.is_wide() && whole.narrow() == shown.narrow())
        shown = CutText(whole, HeadTextSize - 1);
}

} // namespace

void TLumoLoader::Clear()
{
    Version = 0;
    Title = TLumoContents();
    Comments = TLumoContents();
    Author = TLumoContents();
    PreviewDib.clear();
    Preview = QImage();
    Error.clear();
}

bool TLumoLoader::ReadHeadFrom(TIO& io, size_t available, bool stock)
{
    try {
        io.Open();
        bool headed = false;
        try {
            headed = ReadHeadText(io, 10) == StreamHeader;
        } catch (const TXIO&) {
            headed = false;
        }
        int32_t version = 0;
        if (headed)
            version = io.ReadInt();
        else
            io.Rewind();
        if (version < 0 || version > NewestVersion) {
            Error = "The label was written by a newer program.";
            return false;
        }
        Version = version;
        // A stock keeps its preview record in its head; its block is always
        // there, empty when the count is 0.
        if (stock && version > 20 && !ReadPreviewRecord(io, available, true))
            return false;
        Title = TLumoContents(ReadHeadText(io, HeadTextSize));
        Comments = TLumoContents(ReadHeadText(io, HeadTextSize));
        Author = TLumoContents(ReadHeadText(io, HeadTextSize));
    } catch (const std::exception& e) {
        Error = std::string("The label's head cannot be read: ") + e.what();
        Title = TLumoContents();
        Comments = TLumoContents();
        Author = TLumoContents();
        PreviewDib.clear();
        Preview = QImage();
        return false;
    }
    return true;
}

bool TLumoLoader::ReadHead(const std::vector<uint8_t>& mainStream)
{
    std::istringstream in(std::string(mainStream.begin(), mainStream.end()));
    TIO io;
    io.AttachSingleInStream(&in);
    return ReadHeadFrom(io, mainStream.size(), false);
}

bool TLumoLoader::ReadPreviewRecord(TIO& io, size_t available, bool alwaysBlock)
{
    PreviewDib.clear();
    Preview = QImage();
    const uint32_t size = io.ReadULong();
    if (size == 0) {
        if (alwaysBlock && !io.ReadBlockBytes().empty())
            throw TXIO("preview of another size");
        return true;
    }
    // The count must fit the stream before the block is read.
    if (size > available) {
        Error = "The preview is shorter than its size.";
        return false;
    }
    std::vector<uint8_t> dib = io.ReadBlockBytes();
    if (dib.size() != size) {
        Error = "The preview's size does not match its picture.";
        return false;
    }
    // Previews are small squares; a header that claims a large picture (a
    // short run-length stream can) is not decoded.
    BITMAPINFOHEADER header{};
    if (dib.size() < sizeof header) {
        Error = "The preview is damaged: no picture header.";
        return true;
    }
    std::memcpy(&header, dib.data(), sizeof header);
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    if (header.biWidth <= 0 || header.biWidth > MaxPreviewSide || height == 0 || height > MaxPreviewSide) {
        Error = "The preview is damaged: its picture has an impossible size.";
        return true;
    }
    std::string why;
    QImage image = PackedDibToQImage(dib.data(), dib.size(), &why);
    if (image.isNull()) {
        Error = "The preview is damaged: " + why;
        return true;
    }
    PreviewDib = std::move(dib);
    Preview = std::move(image);
    return true;
}

bool TLumoLoader::ReadPreview(const std::vector<uint8_t>& previewStream)
{
    std::istringstream in(std::string(previewStream.begin(), previewStream.end()));
    TIO io;
    io.AttachSingleInStream(&in);
    try {
        io.Open();
        return ReadPreviewRecord(io, previewStream.size(), false) && !Preview.isNull();
    } catch (const std::exception& e) {
        Error = std::string("The preview cannot be read: ") + e.what();
        PreviewDib.clear();
        Preview = QImage();
        return false;
    }
}

bool TLumoLoader::Load(const std::string& path)
{
    Clear();
    std::string why;
    std::unique_ptr<TCompoundFile> file = TCompoundFile::Open(path, false, &why);
    if (!file) {
        Error = why.empty() ? "The file cannot be opened." : why;
        return false;
    }
    const auto main = file->Root().ReadStream(LabelStreamName(0));
    if (!main) {
        Error = "The file holds no label.";
        return false;
    }
    if (!ReadHead(*main))
        return false;
    // The summary properties hold the three texts whole.
    TPropertyList summary;
    std::string error;
    if (ReadPropertySet(file->Root(), FMTID_SummaryInformation, &summary, &error))
        for (const auto& [id, value] : summary) {
            TLumoContents* shown = id == PIDSI_TITLE ? &Title : id == PIDSI_COMMENTS ? &Comments
                                                                : id == PIDSI_AUTHOR ? &Author : nullptr;
            if (shown)
                TakeWhole(*shown, TLumoContents(PropertyText(value)));
        }
    if (const auto preview = file->Root().ReadStream(LabelPreviewStreamName))
        ReadPreview(*preview);
    return true;
}

bool TStockLoader::ReadStockHead(const std::vector<uint8_t>& file)
{
    std::istringstream in(std::string(file.begin(), file.end()));
    TIO io;
    io.AttachSingleInStream(&in);
    return ReadHeadFrom(io, file.size(), true);
}

bool TStockLoader::Load(const std::string& path)
{
    Clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Error = "The stock file cannot be opened.";
        return false;
    }
    // Only the head is wanted: the preview (a few kilobytes) and three
    // short texts. A larger file is read up to the longest head there is.
    std::vector<uint8_t> bytes;
    char buffer[4096];
    while (bytes.size() < MaxStockHeadBytes && (file.read(buffer, sizeof buffer) || file.gcount() > 0))
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
    if (!ReadStockHead(bytes))
        return false;
    // The whole texts stand at the file's end, before the records' texts
    // when it has them.
    const size_t room = TrailingTextsRoom(3, HeadTextSize - 1);
    file.clear();
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    if (size <= 0)
        return true;
    size = std::streamoff(TRecordTexts::StartIn(file, int64_t(size)));
    file.clear();
    const std::streamoff start = size > std::streamoff(room) ? size - std::streamoff(room) : 0;
    std::vector<uint8_t> tail(size_t(size - start));
    file.seekg(start);
    if (file.read(reinterpret_cast<char*>(tail.data()), std::streamsize(tail.size())))
        ReadStockTail(tail);
    return true;
}

void TStockLoader::ReadStockTail(const std::vector<uint8_t>& tail)
{
    // The tail may start anywhere in the stream: the texts are found from
    // its end.
    std::vector<TLumoContents> whole;
    if (!FindTrailingTexts(tail, 3, whole))
        return;
    TakeWhole(Title, whole[0]);
    TakeWhole(Comments, whole[1]);
    TakeWhole(Author, whole[2]);
}
