// SPDX-License-Identifier: MIT
#include "ui/line_breaking.h"

namespace yfs::ui {

namespace {

// Appends the rows of one line without line breaks.
void BreakLine(std::string_view line, int width, const TTextMeasure& measure, std::vector<std::string>& rows)
{
    std::size_t start = 0;
    do {
        const std::string_view rest = line.substr(start);
        if (measure(rest) <= width) {
            rows.emplace_back(rest);
            return;
        }
        // The longest row that ends at the end of a word and fits.
        std::size_t end = std::string_view::npos;
        for (std::size_t i = start + 1; i < line.size(); ++i) {
            if (line[i] != ' ' || line[i - 1] == ' ') continue;
            if (measure(line.substr(start, i - start)) > width) break;
            end = i;
        }
        // The first word alone is too wide: as many of its characters as fit, at least one.
        if (end == std::string_view::npos) {
            end = start + 1;
            while (end < line.size() && measure(line.substr(start, end + 1 - start)) <= width) ++end;
        }
        rows.emplace_back(line.substr(start, end - start));
        start = end;
        while (start < line.size() && line[start] == ' ') ++start;
    } while (start < line.size());
}

}  // namespace

std::vector<std::string> BreakToWidth(std::string_view text, int width, const TTextMeasure& measure)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = text.find('\n', start);
        const std::string_view line = text.substr(start, newline == std::string_view::npos ? newline : newline - start);
        if (width <= 0)
            rows.emplace_back(line);
        else
            BreakLine(line, width, measure, rows);
        if (newline == std::string_view::npos) return rows;
        start = newline + 1;
    }
}

}  // namespace yfs::ui
