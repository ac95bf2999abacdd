/*
 * Lets a name be hidden, so that its lookup fails as if no such image existed.
 */
#include "core/platform/Resources.h"

#include <set>

namespace platform {
namespace {
std::set<wxString>& Hidden() {
    static std::set<wxString> hidden;
    return hidden;
}
} // namespace

bool LoadResource(const wxString& name, ResourceBytes& out) {
    // A hidden name leaves `out` untouched.
    return !Hidden().count(name) && FindResourceBytes(name, out);
}

void HideResource(const wxString& name, bool hidden) {
    if (hidden)
        Hidden().insert(name);
    else
        Hidden().erase(name);
}

} // namespace platform
