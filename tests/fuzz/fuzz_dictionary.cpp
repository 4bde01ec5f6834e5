// The downloader's dictionary (Tarnwick.mld): read from memory or through
// its file, then asked for translations in several languages, and the
// translations used as message texts with places to fill.
#include "LSuite/Common/MultLang.h"
#include "platform/vcl/Multilizer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QtGlobal>

namespace {

// The reader logs every bad line; a fuzzer makes nothing but bad lines, and
// writing them all would be most of its work.
void DropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static const bool quiet = (qInstallMessageHandler(DropMessages), true);
    (void)quiet;
    fuzz::TInput input(data, size);
    const uint8_t selector = input.Byte();
    vcl::TIvBinaryDictionary dictionary;
    const QByteArray bytes(input.Rest().data(), qsizetype(input.Rest().size()));
    if (selector & 1) {
        dictionary.FileName = QString::fromStdString(fuzz::ScratchFile("Tarnwick.mld", input.Rest()));
        dictionary.Open();
    } else {
        dictionary.LoadFromBytes(bytes, QStringLiteral("fuzz"));
    }

    // Ask for every text the input names as a source, and some it may not,
    // in several languages; fill the places of each text's translation once.
    QStringList texts = {QStringLiteral("OK"), QStringLiteral("Cancel"), QString(), QStringLiteral("%s")};
    for (const QByteArray& line : bytes.split('\n'))
        if (line.startsWith("> ") && texts.size() < 32)
            texts << QString::fromUtf8(line.mid(2));
    for (int language : {0, 1, 3, int(selector >> 1), 255, 256, -1}) {
        dictionary.SetLanguage(language);
        for (const QString& text : texts) {
            dictionary.Translate(text);
            dictionary.HasTranslation(text, language);
        }
        dictionary.HasLanguage(language);
        dictionary.LanguageName(language);
    }
    SetDataDictionary(&dictionary);
    dictionary.SetLanguage(int(selector >> 1));
    for (const QString& text : texts)
        TranslateGlobalFormat(text, {QStringLiteral("A"), QStringLiteral("%s")});
    SetDataDictionary(nullptr);
    return 0;
}
