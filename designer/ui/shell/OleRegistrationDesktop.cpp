// The desktop's side of the designer's registration: the file types of
// labels, label texts, stocks and command files in the shared MIME info,
// their icons, and the desktop entry that opens and prints them.
#include "designer/ui/shell/OleRegistration.h"

#include "designer/model/services/RunLog.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/shell/Process.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

struct TFileType {
    const char* mimeType;
    const char* comment;
    const char* glob;
    const char* subClassOf;  // or null
    QRgb band;               // the colour that tells the icons apart
};

const TFileType kTypes[] = {
    {"application/x-kavex-label", "KavexDesigner label", "*.lbl", "application/x-ole-storage", qRgb(0x1e, 0x6f, 0xc8)},
    {"application/x-kavex-label-text", "KavexDesigner label (text)", "*.lbt", "text/plain", qRgb(0x2e, 0x9e, 0x5b)},
    {"application/x-kavex-stock", "KavexDesigner stock", "*.stk", nullptr, qRgb(0xd9, 0x8c, 0x1f)},
    {"application/x-kavex-job", "KavexDesigner command file", "*.job", "text/plain", qRgb(0x9b, 0x3b, 0xb5)},
};

constexpr int IconSize = 48;

std::string IconName(const TFileType& type)
{
    std::string name = type.mimeType;
    name[name.find('/')] = '-';
    return name;
}

std::string IconFolder()
{
    return UserDataFolder() + "/icons/hicolor/48x48/mimetypes";
}

std::string MimeFolder()
{
    return UserDataFolder() + "/mime";
}

std::string ApplicationsFolder()
{
    return UserDataFolder() + "/applications";
}

// A label sheet with a coloured band and a few lines of content.
QByteArray DrawIcon(const TFileType& type)
{
    QImage image(IconSize, IconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath sheet;
        sheet.addRoundedRect(QRectF(6.5, 3.5, 35, 41), 4, 4);
        p.fillPath(sheet, Qt::white);
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
        p.drawPath(sheet);
        p.fillRect(QRectF(7, 4, 34, 10), QColor(type.band));
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
        for (int y = 21; y <= 37; y += 8)
            p.drawLine(QPointF(12, y), QPointF(36, y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string MimePackage()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const TFileType& type : kTypes) {
        xml += std::string("  <mime-type type=\"") + type.mimeType + "\">\n";
        xml += "    <comment>" + XmlEscape(type.comment) + "</comment>\n";
        if (type.subClassOf)
            xml += std::string("    <sub-class-of type=\"") + type.subClassOf + "\"/>\n";
        xml += "    <icon name=\"" + IconName(type) + "\"/>\n";
        xml += std::string("    <glob pattern=\"") + type.glob + "\"/>\n";
        // A label text begins with its GENERAL section, whose first key is
        // its magic value.
        if (std::string(type.glob) == "*.lbt")
            xml += "    <magic priority=\"60\">\n"
                   "      <match type=\"string\" offset=\"0\" value=\"[GENERAL]\">\n"
                   "        <match type=\"string\" offset=\"9:11\" value=\"Magic=\"/>\n"
                   "      </match>\n"
                   "    </magic>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

bool IsValidUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() ==
           QByteArray(text.data(), qsizetype(text.size()));
}

std::string DesktopEntry(const std::string& programFile)
{
    std::string mimeTypes;
    for (const TFileType& type : kTypes)
        mimeTypes += std::string(type.mimeType) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=KavexDesigner\n"
           "GenericName=Label Designer\n"
           "Comment=Design and print labels for thermal label printers\n"
           "Exec=" + DesktopExecLine(programFile, std::string()) + "\n"
           "Terminal=false\n"
           "MimeType=" + mimeTypes + "\n"
           "Categories=Office;\n"
           "Actions=Print;\n"
           "\n"
           "[Desktop Action Print]\n"
           "Name=Print\n"
           "Exec=" + DesktopExecLine(programFile, "-p") + "\n";
}

// Writes a file unless it already holds bytes; its folder is made. changed
// is set when the file was written.
bool WriteIfChanged(const std::string& path, const std::string& bytes, bool& changed, std::string* error)
{
    std::string old;
    if (ReadWholeFile(path, &old, nullptr, bytes.size() + 1) && old == bytes)
        return true;
    changed = true;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        if (error)
            *error = "cannot make the folder " + fs::path(path).parent_path().string() + ": " + ec.message();
        return false;
    }
    return AtomicWriteFile(path, bytes, error);
}

bool RemoveOurFile(const std::string& path, std::string* error)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return true;
    fs::remove(path, ec);
    if (ec && error)
        *error = "cannot remove " + path + ": " + ec.message();
    return !ec;
}

// Runs one of the desktop's cache tools on folder when it is installed; a
// missing tool or a failing run is noted in the run log only: the files are
// in place and the next run of the tool reads them.
void RunDesktopTool(const char* tool, const std::string& folder)
{
    const std::string program = FindProgramOnPath(tool);
    if (program.empty()) {
        RunLog(".%s is not installed: the desktop reads the new files when it next runs it\r\n", tool);
        return;
    }
    const int64_t status = RunProgramBriefly(program, {tool, folder}, 60000);
    if (status != 0)
        RunLog(".%s %s ended with %lld\r\n", tool, folder.c_str(), static_cast<long long>(status));
}

void UpdateDesktopCaches()
{
    std::error_code ec;
    if (fs::is_directory(MimeFolder() + "/packages", ec))
        RunDesktopTool("update-mime-database", MimeFolder());
    if (fs::is_directory(ApplicationsFolder(), ec))
        RunDesktopTool("update-desktop-database", ApplicationsFolder());
}

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    RunLog(".Desktop registration failed: %s\r\n", why.c_str());
    return false;
}

} // namespace

std::string UserDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.local/share";
}

std::string DesktopExecLine(const std::string& programFile, const std::string& options)
{
    // The program in double quotes, with the characters that quoting does
    // not protect escaped; a literal "%" is doubled, as field codes start
    // with one.
    std::string quoted = "\"";
    for (char c : programFile) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    std::string line = quoted;
    if (!options.empty())
        line += " " + options;
    line += " %f";
    // A backslash of the value itself is written as two.
    std::string value;
    for (char c : line) {
        value += c;
        if (c == '\\')
            value += '\\';
    }
    return value;
}

bool RegisterDesktopTypes(const std::string& programFile, std::string* error)
{
    if (programFile.empty() || programFile.size() > MaxModulePathLength)
        return Fail(error, "the program's file name is empty or longer than " +
                               std::to_string(MaxModulePathLength) + " characters");
    for (unsigned char c : programFile)
        if (c < 0x20 || c == 0x7F)
            return Fail(error, "the program's file name holds a control character");
    if (!IsValidUtf8(programFile))
        return Fail(error, "the program's file name is not valid UTF-8 and cannot go into a desktop entry");

    std::string why;
    bool changed = false;
    if (!WriteIfChanged(MimeFolder() + "/packages/" + MimePackageName, MimePackage(), changed, &why))
        return Fail(error, why);
    for (const TFileType& type : kTypes) {
        const QByteArray png = DrawIcon(type);
        if (!WriteIfChanged(IconFolder() + "/" + IconName(type) + ".png",
                            std::string(png.constData(), size_t(png.size())), changed, &why))
            return Fail(error, why);
    }
    if (!WriteIfChanged(ApplicationsFolder() + "/" + DesktopEntryName, DesktopEntry(programFile), changed, &why))
        return Fail(error, why);
    // Files that stayed as they were need no new caches: a second
    // registration changes nothing.
    if (changed)
        UpdateDesktopCaches();
    return true;
}

bool UnregisterDesktopTypes(std::string* error)
{
    bool ok = RemoveOurFile(MimeFolder() + "/packages/" + MimePackageName, error);
    for (const TFileType& type : kTypes)
        ok = RemoveOurFile(IconFolder() + "/" + IconName(type) + ".png", error) && ok;
    ok = RemoveOurFile(ApplicationsFolder() + "/" + DesktopEntryName, error) && ok;
    UpdateDesktopCaches();
    return ok;
}
