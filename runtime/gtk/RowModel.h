// The rows of a list box or table as a GListModel, so that GtkListView and
// GtkColumnView draw only the rows in sight. The rows given at once are shared with
// the element (core::TRows), read cell by cell when a row comes into sight; rows
// added one by one follow them, their cells in one deque. A row's item object is
// made when a view asks for it and lives only while a view holds it. Rows reach the
// views a few dozen at a time until the views have made their widgets, then the
// rest in one change, however many. Edits change cells of the model only, never the
// shared rows.
#pragma once
#include "core/Rows.h"

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <vector>

namespace ui::gtk {

class TRowModel {
public:
    TRowModel();
    ~TRowModel();
    TRowModel(const TRowModel&) = delete;
    TRowModel& operator=(const TRowModel&) = delete;

    GListModel* Model() const { return Model_; }
    // Cells per row (1 at first). Rows already added keep their first cells.
    void SetWidth(size_t width);
    // Replaces every row by the shared rows, without a pass over them. The views
    // keep the widgets of the positions still there, bound to what they showed,
    // and are not told that those changed: the caller fills them again.
    // A row's cells are its pieces between delimiters, or, with split false, the
    // whole row is its one cell.
    void SetRows(core::TRows rows, bool split, char delimiter);
    // A row's cells after those there are, cut or padded to Width.
    void Append(std::vector<std::string> row);
    void Clear();
    // Tells the views about up to most rows appended since the last change.
    void Flush(size_t most);
    guint Count() const;
    // The cell's bytes as held (the element's), valid until the rows change.
    std::string_view Cell(guint row, size_t column) const;
    void SetCell(guint row, size_t column, std::string text);
    // The cell holds a text set by SetCell (UTF-8, shown as it is).
    bool Edited(guint row, size_t column) const;
    // Makes the views draw a row again.
    void Redraw(guint row);

    // The row that an item of this model stands for.
    static guint RowOf(gpointer item);

private:
    GListModel* Model_;
    guint Pending = 0; // timeout source that flushes, 0 when none
    void ScheduleFlush();
};

} // namespace ui::gtk
