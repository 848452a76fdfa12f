/*
 * Turns a path with backslashes or differing letter case into one that exists in this file system.
 * A path that exists once its slashes are changed is returned at once; otherwise it is walked part
 * by part, and a part not found as written is matched ignoring case. If a part has no match at
 * all, the result is the path with only its slashes changed.
 */
#include "PathRules.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace {

bool exists(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of `directory` whose name equals `name` ignoring case, or "".
std::string findEntry(const std::string &directory, const std::string &name)
{
    // The directory is empty at the start of a relative path, which means the current one.
    DIR *dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return std::string();
    std::string match;
    while (dirent *entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            match = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return match;
}

} // namespace

namespace PathRules {

std::string resolve(const std::string &path)
{
    std::string mapped = path;
    for (char &c : mapped) {
        if (c == '\\')
            c = '/';
    }
    if (mapped.empty() || exists(mapped))
        return mapped;

    // With "/storage/App.ini" on disk, "\Storage\app.INI" splits into "", "Storage" and "app.INI".
    // The empty part is skipped, as the root is already in the result, and the other two take
    // their spelling from the disk.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= mapped.size()) {
        const size_t slash = mapped.find('/', start);
        const size_t end = slash == std::string::npos ? mapped.size() : slash;
        parts.push_back(mapped.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    const bool absolute = mapped[0] == '/';
    std::string resolved = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string &part = parts[i];
        if (part.empty() || part == ".") {
            continue;
        }
        std::string candidate = resolved + part;
        if (part != ".." && !exists(candidate)) {
            const std::string entry = findEntry(resolved, part);
            if (entry.empty())
                return mapped;
            candidate = resolved + entry;
        }
        resolved = candidate;
        // The slash is added here so that the next part can simply be appended.
        if (i + 1 < parts.size())
            resolved += '/';
    }
    return resolved;
}

} // namespace PathRules
