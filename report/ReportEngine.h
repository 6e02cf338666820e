#pragma once
// Lays a report's bands out on pages. Internal to Report::prepare.

#include "report/PreparedReport.h"
#include "report/ReportExpression.h"
#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <memory>

namespace report {

class TextMeasurer;

class Report;
class ReportDataset;

class Engine : public ExpressionContext {
public:
    explicit Engine(Report &report);
    ~Engine() override;

    // Lays the pages out into the report's prepared pages. In the last pass the report hears
    // of every page that will not change any more (Report::onPagesReady); a stop asked
    // meanwhile ends the run with PreparationStopped.
    void run();
    QVariant resolveName(const QString &name) override;
    int bindName(const QString &name) override;
    QVariant resolveSlot(int slot) override;

private:
    struct CompiledObject {
        const ReportObject *object = nullptr;
        QList<TextPart> parts;
        Expression visible;
        std::shared_ptr<const ItemLook> look;  // shared by the items it prints
        // A long listing prints the same few figures and short texts over and over: each is
        // formatted and measured once, and its items share the one text.
        mutable QHash<quint64, QString> numberTexts;   // by the value's bits
        mutable QHash<QString, double> textHeights;
    };
    struct CompiledBand {
        const Band *band = nullptr;
        QList<CompiledObject> objects;
        Expression visible;
        Expression condition;
        std::vector<std::shared_ptr<Aggregate>> ownAggregates; // of its objects
        QList<CompiledBand *> headers, footers, groups, children; // data bands only
        CompiledBand *groupFooter = nullptr;                     // group headers only
        ReportDataset *dataset = nullptr;
        std::vector<Aggregate *> feeds;                          // data bands: the aggregates they feed
        int line = 0;
    };
    struct RenderedBand {
        double height = 0;
        std::vector<PreparedItem> items; // relative to the band's top left
    };
    // A name bound once (see bindName): a dataset's field or a special value.
    struct BoundName {
        enum Kind { Field, Special } kind = Field;
        ReportDataset *dataset = nullptr;
        QString field;
        int index = -1;          // the dataset's field index; -1: read by name
        bool visible = true;
        int special = 0;
    };
    struct Checkpoint {
        int pages = 0;
        int items = 0;
        double y = 0;
        int column = 0;
        bool atTop = false;
        std::vector<Aggregate> aggregates;
    };

    void compile();
    void resolveAggregates();
    void pass();
    void runDataBand(CompiledBand &db);
    void printDataRow(CompiledBand &db);
    bool bandVisible(CompiledBand &b);
    RenderedBand render(CompiledBand &b, double width);
    void renderObject(const CompiledObject &co, RenderedBand &out);
    QString memoText(const CompiledObject &co, bool html);
    static QString formatNumber(const CompiledObject &co, const QVariant &v);
    void printFlowing(CompiledBand &b);
    void place(RenderedBand &r, double x, double y);
    void startPage();
    void finishPage();
    void nextColumnOrPage();
    void newPage();
    double flowLimit() const;
    double columnWidth() const;
    double columnX() const;
    bool flowsInColumns(const CompiledBand &b) const;
    void resetAggregates(CompiledBand &b);
    Checkpoint checkpoint();
    void rollback(const Checkpoint &c);
    QVariant fieldValue(const QString &dataset, const QString &field, bool asDictionaryField, bool *found);
    QVariant specialValue(const QString &upper, bool *found);
    static int specialKind(const QString &upper);
    QVariant specialValue(int kind);
    CompiledBand *find(BandType type);
    void publishReadyPages();

    Report &m_report;
    const ReportTemplate &m_t;
    QList<CompiledBand *> m_bands;
    QHash<QString, CompiledBand *> m_byName;      // upper-case
    QHash<QString, ReportDataset *> m_datasets;   // upper-case
    QHash<QString, Expression> m_expressionCache; // names evaluated as expressions
    QHash<QString, std::vector<Aggregate *>> m_feeds; // data band (upper) -> aggregates fed
    QSet<QString> m_resolving;
    std::vector<Aggregate *> m_allAggregates;
    std::vector<BoundName> m_bound;
    std::vector<std::vector<PreparedItem>> m_spare;   // room of bands placed, for the next ones

    PreparedReport &m_out;
    std::unique_ptr<TextMeasurer> m_measure;   // stretched texts' heights
    bool m_lastPass = false;
    int m_published = 0;
    int m_itemsPerPage = 0;   // items of the last page handed over
    // First page of every keep-together row still being laid out (outermost first): pages
    // from the one before it on may still be taken back.
    std::vector<int> m_openRows;
    QDateTime m_now;
    int m_totalPages = 0;
    double m_y = 0;
    int m_column = 0;
    double m_columnTop = 0;
    bool m_pageOpen = false;
    bool m_breakPending = false;
    bool m_contentOnPage = false;
    int m_lineThrough = 0;
    CompiledBand *m_currentData = nullptr;
    CompiledBand *m_pageHeader = nullptr, *m_pageFooter = nullptr, *m_columnHeader = nullptr,
                 *m_columnFooter = nullptr, *m_title = nullptr, *m_summary = nullptr;
};

} // namespace report
