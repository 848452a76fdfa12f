#include "AppContainer.h"

#include <ShellLib.h>

AppContainer::AppContainer(HWND parent, HINSTANCE)
    : QWidget(nullptr, Qt::FramelessWindowHint)
    , parentWindow(0)
    , savedFocus(0)
    , reenableParent(false)
    , fullscreen(false)
    , savedStyle(0)
    , taskBar(FindWindowW(u"HHTaskBar", nullptr))
    , sipWindow(FindWindowW(u"SipWndClass", nullptr))
    , sipButton(FindWindowW(u"MS_SIPBUTTON", nullptr))
    , desktopWindow(FindWindowW(u"DesktopExplorerWindow", nullptr))
    , desktopMenuBar(SHFindMenuBar(desktopWindow))
{
    // Embedding into the item window comes with the host window's own work.
    parentWindow = parent;
}

AppContainer::~AppContainer() = default;

void AppContainer::show()
{
    if (fullscreen)
        return;
    saveFocus();
    QWidget::show();
}

void AppContainer::setFullscreen(bool on)
{
    fullscreen = on;
}

bool AppContainer::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

void AppContainer::saveFocus()
{
    if (fullscreen || savedFocus)
        return;
    savedFocus = GetFocus();
    if (!savedFocus)
        savedFocus = parentWindow;
}

void AppContainer::resetFocus()
{
    if (fullscreen)
        return;
    SetFocus(savedFocus ? savedFocus : parentWindow);
}
