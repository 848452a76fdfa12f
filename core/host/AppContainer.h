#ifndef KELVANE_APPCONTAINER_H
#define KELVANE_APPCONTAINER_H

#include "KelvaneExport.h"

#include <WinUser.h>

#include <QSize>
#include <QWidget>

class ItemWindowWatch;
class QWindow;

// The program's top-level widget, the host of the application view.
class KELVANE_EXPORT AppContainer : public QWidget
{
    Q_OBJECT

public:
    AppContainer(HWND parent, HINSTANCE instance);
    ~AppContainer() override;

    void show();
    void setFullscreen(bool on);

signals:
    void wresized(QSize s);

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    void embedIn(HWND window);
    void setStyle(LONG style);
    void showShellWindows(int command);

    HWND parentWindow;
    bool fullscreen;
    LONG savedStyle;
    HWND taskBar;
    HWND sipWindow;
    HWND sipButton;
    HWND desktopWindow;
    HWND desktopMenuBar;

    // Qt's stand-ins for the windows the container is embedded in.
    QWindow *itemHandle;
    QWindow *screenHandle;
    ItemWindowWatch *itemWatch;
};

#endif
