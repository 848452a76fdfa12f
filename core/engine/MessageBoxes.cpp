/*
 * Shows information and critical boxes, but offers each to the box journal first; a modal
 * QMessageBox opens only when the journal does not take it.
 */
#include "MessageBoxes.h"

#include <BoxJournal.h>

#include <QMessageBox>

namespace MessageBoxes {

void information(const QString &title, const QString &text)
{
    if (BoxJournal::append(BoxJournal::Kind::Information, title.toStdU16String(), text.toStdU16String()))
        return;
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

void critical(const QString &title, const QString &text, bool maximized)
{
    const auto kind = maximized ? BoxJournal::Kind::CriticalMaximized : BoxJournal::Kind::Critical;
    if (BoxJournal::append(kind, title.toStdU16String(), text.toStdU16String()))
        return;
    QMessageBox box(QMessageBox::Critical, title, text);
    // Done before exec(), which then blocks until the box is closed.
    if (maximized)
        box.showMaximized();
    box.exec();
}

} // namespace MessageBoxes
