#include <AppContainer.h>
#include <Application.h>
#include <MessageBoxes.h>

#include <InstanceLock.h>
#include <ProgramMessages.h>
#include <WinUser.h>

#include <QApplication>
#include <QLoggingCategory>

#include <climits>
#include <unistd.h>

namespace {

// The start-up code of the phone ran one instance per program path; a second
// start brings the running instance to the front and ends.
bool anotherInstanceRuns()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program(path, size_t(length > 0 ? length : 0));
    HWND running = 0;
    if (InstanceLock::acquire(QString::fromStdString(program).toStdU16String(), &running))
        return false;
    if (running)
        SetForegroundWindow(running);
    return true;
}

int handleArgument(int argc, char **argv, int index)
{
    if (index >= argc)
        return 0;
    bool ok = false;
    const int value = QString::fromLocal8Bit(argv[index]).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (anotherInstanceRuns())
        return 0;

    QApplication qtApplication(argc, argv);
    // Qt reports every message of the item as an unknown client message.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.warning=false"));
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("-today")) {
        const HWND parent = HWND(handleArgument(argc, argv, 2));
        const HINSTANCE itemInstance = HINSTANCE(handleArgument(argc, argv, 3));
        AppContainer container(parent, itemInstance);
        container.show();
        {
            Application application(&container);
            QObject::connect(&container, &AppContainer::wresized, &application, &Application::resizeApp);
            const HWND window = HWND(container.winId());
            InstanceLock::setWindow(window);
            // The item must find the container already embedded when it reads the message.
            QGuiApplication::sync();
            PostMessageFromW(window, parent, ProgramWindowMessage, WPARAM(window), 0);
            qtApplication.exec();
        }
    } else {
        MessageBoxes::information(QStringLiteral("Error"),
                                  QCoreApplication::translate("KVLX", "This application only works as a today plugin."));
    }
    return 0;
}
