#include "BoxJournal.h"
#include "WinUser.h"

#include <cstdio>

namespace {

std::u16string fromWide(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

extern "C" int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    const std::u16string body = fromWide(text);
    const std::u16string title = fromWide(caption);
    if (BoxJournal::append(BoxJournal::Kind::Platform, title, body))
        return IDOK;

    // No box can be drawn without a display of the device; say it on stderr
    // rather than block an unattended run.
    std::fprintf(stderr, "%s: %s\n", BoxJournal::toUtf8(title).c_str(), BoxJournal::toUtf8(body).c_str());
    return IDOK;
}
