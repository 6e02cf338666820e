#pragma once
// Shared routines that need the printer or the widgets: printing a list of text lines
// page by page, and finding nodes in the budget and certification trees.

#include <QFont>
#include <QRect>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;
class QTreeWidget;
class QTreeWidgetItem;

namespace core {

// Called for each page with the printer's painter, the page number (from 1), the header
// or footer area and a flag; setting the flag to false stops the job.
using PrintPageHandler = std::function<void(QPainter &canvas, int page, const QRect &area, bool &goOn)>;

// Prints `lines` with `font` page by page. Margins are inches; the line height is one
// inch divided by `linesPerInch`. `printer` is the default printer when null. With
// `measureOnly` nothing is printed and the pages the lines need are counted. Returns
// the number of pages, or 0 when a handler stopped the job (then nothing is printed
// either). Raises core::Error when the margins leave no room to print, or when there is
// no printer; core::ArgumentError without a font.
int PrintString(const QStringList &lines, const QFont *font, bool measureOnly, float leftMargin,
                float rightMargin, float topMargin, float bottomMargin, float linesPerInch,
                const PrintPageHandler &header = {}, const PrintPageHandler &footer = {},
                QPrinter *printer = nullptr);

// The item data role (column 0) that holds a tree node's state index: the budget and
// certification windows keep each node's record number there.
constexpr int TreeStateIndexRole = Qt::UserRole + 1;

// The first node whose text, or whose text before " - " (trimmed), equals `key`. The
// search starts at the first top-level node whose text begins with `prefix` (the first
// node for an empty prefix) and goes on in depth-first order through the rest of the
// tree. None when nothing matches or no top-level node has the prefix.
QTreeWidgetItem *FindTreeNode(QTreeWidget *tree, const QString &key, const QString &prefix);
// Likewise, the first node whose state index is `stateIndex`.
QTreeWidgetItem *FindTreeNodeByState(QTreeWidget *tree, int stateIndex, const QString &prefix);

} // namespace core
