#include "ViewRepaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QRegion>

namespace {

// Holds back the update requests a window receives meanwhile: the repaint
// that follows paints what they ask for.
class UpdateRequestHold : public QObject
{
public:
    explicit UpdateRequestHold(QWidget *window)
        : window(window)
    {
        window->installEventFilter(this);
    }
    ~UpdateRequestHold() override { window->removeEventFilter(this); }

    bool held = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        held = true;
        return true;
    }

private:
    QWidget *window;
};

} // namespace

void repaintViewAtOnce(QGraphicsView *view, const QRegion &region)
{
    QWidget *viewport = view->viewport();
    QWidget *window = viewport->window();
    bool held = false;
    if (QGraphicsScene *scene = view->scene()) {
        // The scene hands its changes over in a queued call, which ends by
        // painting them; they are painted below with the region instead.
        UpdateRequestHold hold(window);
        QCoreApplication::sendPostedEvents(scene, QEvent::MetaCall);
        held = hold.held;
    }
    viewport->repaint(region);
    // Should the repaint not have run (an empty region, a hidden view), the
    // event loop paints what was held.
    if (held)
        QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
