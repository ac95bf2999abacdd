// A tool of the installer test: prints the texts a player sees in the shown windows whose title
// begins with the first argument (the title, then every shown control's text, one a line), so
// that the test can tell which page an installer is on. Status 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
    std::wstring prefix;
    bool found = false;
};

void Print(HWND window) {
    wchar_t text[1024];
    if (GetWindowTextW(window, text, 1024) > 0)
        std::printf("%ls\n", text);
}

BOOL CALLBACK OnChild(HWND child, LPARAM) {
    if (IsWindowVisible(child))
        Print(child);
    return TRUE;
}

BOOL CALLBACK OnTopLevel(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    wchar_t title[1024];
    if (!IsWindowVisible(window) || GetWindowTextW(window, title, 1024) <= 0 ||
        std::wcsncmp(title, search->prefix.c_str(), search->prefix.size()) != 0)
        return TRUE;
    search->found = true;
    Print(window);
    EnumChildWindows(window, OnChild, 0);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_texts TITLE\n");
        return 2;
    }
    Search search;
    search.prefix = argv[1];
    EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found ? 0 : 1;
}
