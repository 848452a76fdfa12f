#ifndef KELVANE_ITEMWINDOWWATCH_H
#define KELVANE_ITEMWINDOWWATCH_H

#include <WinDefs.h>

#include <QAbstractNativeEventFilter>

#include <functional>

// Runs a callback when a window of another process is destroyed. The window
// is watched on Qt's own X connection, so the notice arrives through Qt's
// event dispatch wherever the watcher's own window sits in the tree.
class ItemWindowWatch : public QAbstractNativeEventFilter
{
public:
    ItemWindowWatch(HWND window, std::function<void()> destroyed);
    ~ItemWindowWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    HWND window;
    std::function<void()> destroyed;
};

#endif
