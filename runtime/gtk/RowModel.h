// The rows of a list box or table as a GListModel, so that GtkListView and
// GtkColumnView draw only the rows in sight. The cells stay in one deque, row
// after row; a row's item object is made when a view asks for it. Rows added one by one reach the view
// in one change, just before it next lays out.
#pragma once
#include <gio/gio.h>

#include <string>
#include <vector>

namespace ui::gtk {

class TRowModel {
public:
    TRowModel();
    ~TRowModel();
    TRowModel(const TRowModel&) = delete;
    TRowModel& operator=(const TRowModel&) = delete;

    GListModel* Model() const { return Model_; }
    // Cells per row (1 at first). Rows already held keep their first cells.
    void SetWidth(size_t width);
    // cells: Width per row, row after row.
    void Replace(std::vector<std::string> cells);
    // A row's cells, cut or padded to Width.
    void Append(std::vector<std::string> row);
    void Clear();
    // Tells the views about up to most rows appended since the last change.
    void Flush(size_t most);
    guint Count() const;
    const std::string& Cell(guint row, size_t column) const;
    void SetCell(guint row, size_t column, std::string text);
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
