// The memory-card operations of the virtual label printer's driver: what
// our memory-card plug-in sends through the pass-through channel (escape
// 19, packets as in DriverInterface.h) to put fonts and pictures on a slot's
// card, take them off, format the card, ask how much of it is used and
// print its status page or a test page.
//
// Every operation carries one record of CardOpRecordSize bytes (little-
// endian; texts UTF-8, zero-filled, cut to their field less one byte where
// a character begins):
//
//   0    u16  record size
//   2    u16  slot index (0-based)
//   4    u16  item kind (0 font, 1 picture)
//   6    i32  item id: in for remove and test print, out for download
//   10   i32  bytes: out (kept by a download, in use on the card)
//   14   64   item name
//   78   512  file: the font or picture file a download takes
//   590  256  sample text of a font test print
//
// The answer's status word is 1 on success, 0 when the driver refused (an
// unknown slot or item, a file it cannot read).
#pragma once

namespace CardOp {
constexpr int Download = 6150, Remove = 6151, Format = 6152, MemoryUsed = 6153, StatusPrint = 6154,
              TestPrint = 6155;
constexpr int Size = 0, Slot = 2, Kind = 4, Id = 6, Bytes = 10, Name = 14, File = 78, Sample = 590;
constexpr int NameSize = 64, FileSize = 512, SampleSize = 256;
constexpr int RecordSize = 846;
constexpr bool IsCardOperation(int command) { return command >= Download && command <= TestPrint; }
} // namespace CardOp
