#ifndef KELVANE_PLATFORM_BOXJOURNAL_H
#define KELVANE_PLATFORM_BOXJOURNAL_H

#include "WinDefs.h"

#include <string>

// The journal of every message box shown by any process of the system.
// Each box is one line: kind, caption and text separated by tabs, with
// "\" written as "\\", a tab as "\t" and a line break as "\n".
namespace BoxJournal {

enum class Kind { Platform, Information, Critical, CriticalMaximized };

// True when KELVANE_BOX_JOURNAL names a file: boxes then only go to the journal.
KELVANE_PLATFORM_EXPORT bool isActive();

// Appends one box; returns false when no journal is active or the file fails.
KELVANE_PLATFORM_EXPORT bool append(Kind kind, const std::u16string &caption, const std::u16string &text);

// The line that append writes, without its line break.
KELVANE_PLATFORM_EXPORT std::string formatLine(Kind kind, const std::u16string &caption, const std::u16string &text);
}

#endif
