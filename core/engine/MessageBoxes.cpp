#include "MessageBoxes.h"

#include <BoxJournal.h>

#include <QMessageBox>

namespace {

std::u16string toUtf16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

} // namespace

namespace MessageBoxes {

void information(const QString &title, const QString &text)
{
    if (BoxJournal::append(BoxJournal::Kind::Information, toUtf16(title), toUtf16(text)))
        return;
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

void critical(const QString &title, const QString &text, bool maximized)
{
    const auto kind = maximized ? BoxJournal::Kind::CriticalMaximized : BoxJournal::Kind::Critical;
    if (BoxJournal::append(kind, toUtf16(title), toUtf16(text)))
        return;
    QMessageBox box(QMessageBox::Critical, title, text);
    if (maximized)
        box.showMaximized();
    box.exec();
}

} // namespace MessageBoxes
