#include "AppContainer.h"

#include "ItemWindowWatch.h"

#include <NativeEvent.h>
#include <ProgramMessages.h>
#include <ShellLib.h>

#include <QApplication>
#include <QFocusEvent>
#include <QWindow>

namespace {

// Qt's requests go out on its own X connection; one round trip makes them
// done before the platform layer or another process looks at the window.
void syncWithServer()
{
    QGuiApplication::sync();
}

// What a window in full screen takes.
QSize deviceScreenSize()
{
    return QSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

} // namespace

AppContainer::AppContainer(HWND parent, HINSTANCE)
    : QWidget(nullptr, Qt::FramelessWindowHint)
    , parentWindow(0)
    , fullscreen(false)
    , savedStyle(0)
    , taskBar(FindWindowW(u"HHTaskBar", nullptr))
    , sipWindow(FindWindowW(u"SipWndClass", nullptr))
    , sipButton(FindWindowW(u"MS_SIPBUTTON", nullptr))
    , desktopWindow(FindWindowW(u"DesktopExplorerWindow", nullptr))
    , desktopMenuBar(SHFindMenuBar(desktopWindow))
    , itemHandle(nullptr)
    , screenHandle(nullptr)
    , itemWatch(nullptr)
{
    if (!parent)
        return;
    parentWindow = parent;
    // A number that names no window leaves an ordinary top-level window.
    if (!IsWindow(parent))
        return;
    // A window shown as a top level first and reparented later stays
    // invisible under a window manager: embed before the first show. The
    // layer reads styles of windows under the device screen only, so the
    // style is kept once the window is there.
    embedIn(parentWindow);
    savedStyle = GetWindowLongW(HWND(winId()), GWL_STYLE);
    setStyle(WS_CHILD);
    itemWatch = new ItemWindowWatch(parentWindow, [] { QCoreApplication::quit(); });
}

AppContainer::~AppContainer()
{
    delete itemWatch;
    // The native window goes first: the stand-ins are its parents in Qt's tree.
    destroy();
    delete itemHandle;
    delete screenHandle;
}

void AppContainer::show()
{
    if (fullscreen)
        return;
    QWidget::show();
}

void AppContainer::embedIn(HWND window)
{
    winId();
    const bool toScreen = window == GetDesktopWindow();
    QWindow *&handle = toScreen ? screenHandle : itemHandle;
    if (!handle)
        handle = QWindow::fromWinId(WId(window));
    if (!handle || !windowHandle())
        return;
    windowHandle()->setParent(handle);
    if (toScreen)
        setGeometry(QRect(QPoint(0, 0), deviceScreenSize()));
    else
        move(0, 0);
    syncWithServer();
}

// The visibility bits of a style follow the window's mapping, which Qt owns.
void AppContainer::setStyle(LONG style)
{
    const HWND own = HWND(winId());
    const DWORD visible = DWORD(GetWindowLongW(own, GWL_STYLE)) & WS_VISIBLE;
    SetWindowLongW(own, GWL_STYLE, LONG((DWORD(style) & ~WS_VISIBLE) | visible));
}

void AppContainer::showShellWindows(int command)
{
    for (HWND window : {taskBar, sipButton, desktopWindow, desktopMenuBar})
        ShowWindow(window, command);
}

void AppContainer::setFullscreen(bool on)
{
    const HWND own = HWND(winId());
    if (on && !fullscreen) {
        setStyle(savedStyle);
        embedIn(GetDesktopWindow());
        setWindowState(windowState() ^ Qt::WindowFullScreen);
        syncWithServer();
        SetForegroundWindow(own);
        showShellWindows(SW_HIDE);
        // The window system may not have taken the geometry yet (under load
        // it lags): hand on the size requested.
        emit wresized(deviceScreenSize());
    } else if (!on && fullscreen && parentWindow) {
        showShellWindows(SW_SHOW);
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setStyle(WS_CHILD);
        embedIn(parentWindow);
        SetForegroundWindow(parentWindow);
    }
    fullscreen = on;
    if (parentWindow) {
        syncWithServer();
        PostMessageFromW(own, parentWindow, FullscreenStateMessage, on ? 1 : 0, 0);
    }
}

bool AppContainer::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    MSG msg;
    if (eventType != "xcb_generic_event_t" || !XcbEventToMsg(message, &msg) || msg.hwnd != HWND(winId()))
        return false;
    switch (msg.message) {
    case WM_DESTROY:
        if (fullscreen)
            return false;
        QCoreApplication::quit();
        *result = 0;
        return true;
    case WM_SETFOCUS:
        if (fullscreen && !QApplication::activeModalWidget()) {
            showShellWindows(SW_HIDE);
            return false;
        }
        {
            QFocusEvent focusIn(QEvent::FocusIn,
                                GetKeyState(VK_SHIFT) < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            QCoreApplication::sendEvent(this, &focusIn);
        }
        if (fullscreen)
            showShellWindows(SW_SHOW);
        return false;
    case WM_KILLFOCUS:
        if (fullscreen)
            showShellWindows(SW_SHOW);
        return false;
    case ProgramSizeMessage: {
        // Sizes come from the item window only; any X client could post one.
        if (parentWindow && msg.sender != parentWindow)
            return false;
        emit wresized(QSize(LOWORD(msg.lParam), HIWORD(msg.lParam)));
        const HWND foreground = GetForegroundWindow();
        if (fullscreen && (foreground == GetDesktopWindow() || foreground == msg.hwnd))
            showShellWindows(SW_HIDE);
        return false;
    }
    default:
        return false;
    }
}
