#ifndef APPCONTAINER_H
#define APPCONTAINER_H

#include "KelvaneExport.h"

#include <WinUser.h>

#include <QSize>
#include <QWidget>

// The program's top-level widget, the host of the application view.
class KELVANE_EXPORT AppContainer : public QWidget
{
    Q_OBJECT

public:
    AppContainer(HWND parent, HINSTANCE instance);
    ~AppContainer() override;

    // QWidget::show is not virtual: a call through a QWidget pointer runs Qt's version instead of
    // this one.
    void show();
    void setFullscreen(bool on);

signals:
    void wresized(QSize s);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveFocus();
    void resetFocus();

    HWND parentWindow;
    HWND savedFocus;
    bool reenableParent;
    bool fullscreen;
    LONG savedStyle;
    HWND taskBar;
    HWND sipWindow;
    HWND sipButton;
    HWND desktopWindow;
    HWND desktopMenuBar;
};

#endif
