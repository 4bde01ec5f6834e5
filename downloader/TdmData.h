// The downloader's data module: created before any window and kept until
// the program ends. It holds the dictionary every translated form and
// message goes through, and the program's image lists. Its unit also owns
// the process-wide PrinterState.
#pragma once

#include "downloader/PrinterState.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Multilizer.h"

#include <QString>

// The dictionary file in the downloader's program folder.
constexpr const char* DictionaryFileName = "Tarnwick.mld";

class TdmData {
public:
    // The module for the program folder that holds the dictionary (empty:
    // the running program's folder). Publishes its dictionary to the
    // translated forms; the dictionary is opened by OpenDictionary.
    explicit TdmData(const QString& programFolder = QString());
    ~TdmData();
    TdmData(const TdmData&) = delete;
    TdmData& operator=(const TdmData&) = delete;

    // The dictionary: its file is FolderPath/Tarnwick.mld.
    vcl::TIvBinaryDictionary Dictionary;
    // Small command images, normal and disabled.
    vcl::TImageList ilImages{16, 16};
    vcl::TImageList ilImagesDisabled{16, 16};
    // The images of the dialog panels: 0 folders, 1 test string.
    vcl::TImageList ilDialogs{24, 24};
    // Large command images, normal and disabled.
    vcl::TImageList ilLargeImages{24, 24};
    vcl::TImageList ilLargeImagesDisabled{24, 24};

    QString FolderPath() const { return folder_; }

    // Loads the dictionary file. A missing or unreadable file leaves every
    // text English (false); bad lines are skipped and logged.
    bool OpenDictionary();
    // Makes the dictionary translate into the stored language (a language
    // id of the language table).
    void SelectLanguage(int languageId);

private:
    QString folder_;
};

// The data module of the running program, or null before it is made.
extern TdmData* dmData;
