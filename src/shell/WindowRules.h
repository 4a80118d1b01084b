#pragma once

#include "Messages.h"

#include <QRect>

#include <functional>

namespace limentor {

// Geometry to restore when the window is first shown, read from the settings store.
struct StoredGeometry {
    enum class Mode { SystemChosen, Maximized, Applied };
    Mode mode = Mode::SystemChosen;
    int width = 0, top = 0, left = 0, height = 0;
};

// Reads FullScreen, then (only when not maximised) FormWidth and, when it is
// above 0, FormTop, FormLeft and FormHeight, in this order.
StoredGeometry readStoredGeometry();
// Writes FullScreen, FormWidth, FormTop, FormLeft, FormHeight in this order.
void storeGeometry(bool maximized, const QRect& frame);

// How the user left the window's inner layout: the instructions folded away,
// and the splitters of the results, interview and statistics pages (0: never
// moved, the page's own starting size). Kept beside the geometry in the same
// section.
struct StoredLayout {
    bool helpFolded = false;
    int rezLeftWidth = 0;     // the indicator text beside the training plan
    int quesTopicHeight = 0;  // the topic area under the indicators
    int analizListWidth = 0;  // the teacher list beside the statistics
};
// Reads HelpFolded, RezLeftWidth, QuesTopicHeight and AnalizListWidth.
StoredLayout readStoredLayout();
// Writes them in the same order; a splitter at 0 leaves its stored value alone.
void storeLayout(const StoredLayout& layout);

// A window's frame (title bar and borders included) moved and, where it must
// be, shrunk into a screen's available area (the screen less its panels),
// so that the title bar can be reached and nothing is cut off at an edge;
// never smaller than minimumFrame. A frame larger than the area keeps its
// top left corner in it.
QRect fitFrame(const QRect& frame, const QRect& available, const QSize& minimumFrame);

// The smallest window the program allows.
constexpr int MinWindowWidth = 900;
constexpr int MinWindowHeight = 700;

// What a close request ends in.
enum class CloseOutcome { Close, SaveThenClose, Stay };

// The close question, asked only while the results page has unsaved edits.
CloseOutcome decideClose(bool resultsUnsaved);

// Left edge that centres a box of boxWidth on a page of pageWidth (integer halves).
inline int centredLeft(int pageWidth, int boxWidth) { return pageWidth / 2 - boxWidth / 2; }

} // namespace limentor
