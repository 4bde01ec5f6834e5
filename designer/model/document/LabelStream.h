// What the label stream shares with its callers: the flag a label reader
// raises after it has shown its own message about a label that cannot be
// opened (the document manager then leaves out its general message once),
// and the names of the label file's streams by slot.
#pragma once

// Raised by a label reader that has reported why a label cannot be opened.
extern bool OpenErrorReported;

// The name of the compound file stream of a slot of the label stream (0 the
// main stream), or null for a slot no stream belongs to.
const char* LabelStreamName(int slot);
// Whether a save creates the slot's stream (every named slot except the
// two that are only read).
bool LabelStreamWritten(int slot);

// Message numbers of the label stream.
constexpr int LabelMessageCannotOpen = 1001;
constexpr int LabelMessagePictureFailed = 1064;
constexpr int LabelMessageNewerVersion = 1160;
constexpr int LabelMessageUnreadableList = 1514;
constexpr int LabelMessageObjectsChanged = 1671;
constexpr int LabelMessageNewerFormat = 5502;
constexpr int LabelMessageVariablesRenamed = 9034;
constexpr int LabelDetailVariableRenamed = 9035;
constexpr int LabelDetailPictureFile = 15030;
