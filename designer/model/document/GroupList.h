// The group list of the label stream: after every other object, in
// sub-stream 27, the number of groups and each group's record (its member
// count and member names), preceded in clipboard mode by the group's object
// id. In the text form each record has its own section "GROUP<n>" with key
// prefix "group".
//
// Reading builds each group again from its named members among the objects
// of the same read (the label's objects when a file is read, the pasted
// objects when the clipboard is): names unknown there, named twice, naming a
// group or an object already in a group are skipped, and a record that
// leaves fewer than two members makes no group. So groups survive saving,
// reopening and pasting.
#pragma once

#include <vector>

class TIO;
class TLabel;
class TObject;

// Writes the groups among objects (in their order) into sub-stream 27 of io.
void SaveGroupList(TLabel& label, const std::vector<TObject*>& objects, TIO& io, bool clipboard);

// Reads the group list from sub-stream 27 of io and builds the groups from
// their members among objects (the objects of the same read). The groups
// made are added to the label, or in clipboard mode appended to objects.
// A missing sub-stream or count reads as no groups; a damaged record ends
// the list (the groups built before it stay). Answers the number of groups
// made.
int LoadGroupList(TLabel& label, std::vector<TObject*>& objects, TIO& io, bool clipboard);
