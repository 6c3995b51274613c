/*
 * Feeds a program's raw output to a libvterm terminal and reads the resulting screen back row by
 * row as UTF-8 text.
 */
#include "screen_text.h"

#include <vterm.h>

#include <memory>
#include <vector>

std::string screen_text(std::string_view output, int rows, int columns) {
    const std::unique_ptr<VTerm, decltype(&vterm_free)> terminal(vterm_new(rows, columns), vterm_free);
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(terminal.get());
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal.get(), output.data(), output.size());

    std::string text, blank_rows;
    // Four bytes of UTF-8 at most for each cell.
    std::vector<char> row(static_cast<size_t>(columns) * 4);
    for (int r = 0; r < rows; ++r) {
        const VTermRect rect = {r, r + 1, 0, columns};
        std::string line(row.data(), vterm_screen_get_text(screen, row.data(), row.size(), rect));
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            blank_rows += '\n';  // kept only if text follows
            continue;
        }
        // Rows "a", blank, "b", blank give "a\n\nb\n".
        text += blank_rows + line + '\n';
        blank_rows.clear();
    }
    return text;
}
