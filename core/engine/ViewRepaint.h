#ifndef KELVANE_VIEWREPAINT_H
#define KELVANE_VIEWREPAINT_H

class QGraphicsView;
class QRegion;

// Repaints `region` of the view's viewport at once. What the scene has not
// yet handed to its views (moves, removals, updates) is handed over first and
// painted in the same pass: a paint before it records moved items as painted
// where they are now, and the scene's own update then never clears the
// places they left.
void repaintViewAtOnce(QGraphicsView *view, const QRegion &region);

#endif
