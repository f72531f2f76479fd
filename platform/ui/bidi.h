// Reading order of windows and controls, as the toolkit's BiDiMode names it, and its meaning
// for Qt's layout direction.
#pragma once

#include <Qt>

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// Text reads right to left in every mode but bdLeftToRight.
inline bool UseRightToLeftReading(TBiDiMode mode) { return mode != bdLeftToRight; }

// Only bdRightToLeft also mirrors alignment and the placement of controls.
inline bool UseRightToLeftAlignment(TBiDiMode mode) { return mode == bdRightToLeft; }

inline Qt::LayoutDirection LayoutDirectionOf(TBiDiMode mode) {
  return UseRightToLeftReading(mode) ? Qt::RightToLeft : Qt::LeftToRight;
}
