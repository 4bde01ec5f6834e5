// The small marker bitmaps that object drawing makes on first use (the
// marks of locked, fixed and RFID objects); released at shut-down.
#pragma once

void ReleaseMarkerBitmaps();
