#include <AppContainer.h>
#include <Application.h>

#include <BoxJournal.h>
#include <SingleInstance.h>
#include <WinUser.h>

#include <QApplication>
#include <QMessageBox>

namespace {

const UINT ProgramWindowMessage = WM_USER + 1;

int handleArgument(char **argv, int argc, int index)
{
    if (index >= argc)
        return 0;
    bool ok = false;
    const int value = QString::fromLocal8Bit(argv[index]).toInt(&ok, 10);
    return ok ? value : 0;
}

void showError(const QString &text)
{
    const QString title = QStringLiteral("Error");
    if (BoxJournal::append(BoxJournal::Kind::Information, title.toStdU16String(), text.toStdU16String()))
        return;
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

} // namespace

int main(int argc, char *argv[])
{
    // One instance per program path: a second start brings the first to the front.
    SingleInstance instance(argc > 0 ? argv[0] : "KVLX.exe");
    if (instance.bringRunningToFront())
        return 0;

    QApplication qtApplication(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("-today")) {
        const HWND parent = HWND(handleArgument(argv, argc, 2));
        const HINSTANCE itemInstance = HINSTANCE(handleArgument(argv, argc, 3));
        AppContainer container(parent, itemInstance);
        container.show();
        {
            Application application(&container);
            QObject::connect(&container, &AppContainer::wresized, &application, &Application::resizeApp);
            const HWND window = HWND(container.winId());
            instance.publish(window);
            PostMessageW(parent, ProgramWindowMessage, WPARAM(window), 0);
            qtApplication.exec();
        }
    } else {
        showError(QCoreApplication::translate("KVLX", "This application only works as a today plugin."));
    }
    return 0;
}
