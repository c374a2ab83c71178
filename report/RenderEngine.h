#pragma once

// The renderer's working parts, shared by its source files: the bands of a
// report page put in order (RenderStructure.cpp), the layout over the data
// (Renderer.cpp) and the objects of one band with their texts
// (RenderObjects.cpp). Not for use outside the renderer.

#include "report/Expression.h"
#include "report/Renderer.h"
#include "report/ReportModel.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vantora::report::render {

struct Group {
    const Node* header = nullptr;
    const Node* footer = nullptr;
    Expression condition;
};

// A data band with what belongs to it.
struct DataBand {
    const Node* band = nullptr;
    int level = 1;       // 1 master, 2 detail, 3 subdetail...
    bool named = false;  // the band names a data set
    QString sourceName;
    ReportDataSource* source = nullptr;  // null: RowCount rows (or none when named but missing)
    int rowCount = 1;
    bool visible = true;
    Expression filter;
    const Node* header = nullptr;
    const Node* footer = nullptr;
    std::vector<Group> groups;  // outermost first
    std::vector<DataBand*> details;
    DataBand* master = nullptr;
};

// The bands of one report page.
struct PageBands {
    const Node* page = nullptr;
    PageSetup setup;
    const Node* title = nullptr;
    const Node* summary = nullptr;
    const Node* pageHeader = nullptr;
    const Node* pageFooter = nullptr;
    const Node* columnHeader = nullptr;
    const Node* columnFooter = nullptr;
    const Node* overlay = nullptr;
    std::vector<const Node*> loose;  // objects placed on the page itself, printed on each page
    std::vector<std::unique_ptr<DataBand>> dataBands;
    std::vector<DataBand*> masters;
    // Every band that belongs to a data band (itself, its header, footer,
    // groups, and their children) to that data band.
    std::unordered_map<const Node*, DataBand*> owner;
};

struct AggregateState {
    qint64 count = 0;
    double sum = 0;
    qint64 intSum = 0;
    bool integral = true;
    QVariant min, max;
};

// A band's objects laid out from the band's top-left corner.
struct LaidBand {
    double height = 0;
    std::vector<PreparedObject> objects;
};

struct LineCounter {
    int line = 0;     // [Line]: restarts with each group
    int lineAll = 0;  // [Line#]: through the band's run
};

class Engine : public ExpressionScope {
public:
    Engine(const Document& document, const RenderContext& context, int totalPages);

    void Run();
    bool UsesTotalPages() const { return usesTotalPages_; }
    int PageCount() const { return int(report_.pages.size()); }
    PreparedReport TakeReport() { return std::move(report_); }

    // ExpressionScope
    QVariant Field(const QString& dataSet, const QString& field) override;
    bool Variable(const QString& name, QVariant* value) override;
    QVariant Aggregate(const AggregateCall& call) override;
    QLocale Locale() const override { return context_.locale; }
    void Notice(const QString& text) override;

private:
    // --- structure (RenderStructure.cpp)
    void ReadPage(const Node& page, PageBands& out);
    ReportDataSource* FindSource(const QString& name, bool tell);
    QString SourceNameOf(const Node& node) const;
    void RegisterAggregates(const PageBands& bands);
    DataBand* DefaultAggregateBand(const Node* band, const PageBands& bands) const;
    const Node* ChildOf(const Node& band) const;
    void CheckScript();

    // --- layout (Renderer.cpp)
    void RunPage(PageBands& bands);
    bool NewPage();
    void ClosePage(bool last);
    bool NextColumnOrPage();
    void ReprintHeaders();
    double MarginLeft() const;
    double ColumnX() const;
    void Place(const LaidBand& laid, double x, double y);
    double PrintFixed(const Node* band, double y);
    bool PrintBand(const Node* band, const std::function<void()>& enter = {},
                   const std::function<void()>& undo = {}, bool reprint = false);
    void RunDataBand(DataBand& data);
    void PrintGroups(DataBand& data, const std::vector<int>& rows, size_t level, size_t begin,
                     size_t end, const std::vector<std::vector<QString>>& keys);
    void PrintRow(DataBand& data, int row);
    std::vector<int> RowsOf(DataBand& data);
    void SetRow(DataBand& data, int row);
    void Accumulate(DataBand& data, bool invisible);
    void ResetAggregates(const Node* band);
    void AddOutline(const Node* band, int level);
    void KeepTogether(const std::function<void()>& body);
    long long BandLimit() const;

    // --- objects and texts (RenderObjects.cpp)
    LaidBand LayBand(const Node& band);
    void LayObject(const Node& object, std::vector<PreparedObject>& out,
                   std::vector<int>& stretchable);
    QString MemoTextOf(const Node& memo, QVariant* value, QString* numberFormat);
    const std::vector<TextPart>& PartsOf(const Node& memo);
    double TextHeight(const PreparedObject& object) const;
    QString FieldText(const Expression& expression, const QVariant& value);

    const Document& document_;
    const RenderContext& context_;
    const Node* root_ = nullptr;
    PreparedReport report_;
    int totalPages_ = 0;
    bool usesTotalPages_ = false;
    bool stopped_ = false;
    QSet<QString> told_;

    // Template texts and variables read once.
    std::unordered_map<const Node*, std::vector<TextPart>> parts_;
    QList<ReportVariable> variables_;
    QHash<QString, Expression> variableExpressions_;
    QSet<QString> evaluatingVariables_;
    QList<ReportDataset> datasets_;
    QHash<QString, ReportDataSource*> sourceCache_;
    std::unordered_map<const Node*, QImage> pictures_;  // decoded once per template object

    // Aggregates: the calls a data band's rows feed, the calls a printed band resets.
    struct AggregateUse {
        const AggregateCall* call = nullptr;
        const Node* holder = nullptr;
    };
    std::unordered_map<const Node*, std::vector<AggregateUse>> aggregatesByData_;
    std::unordered_map<const Node*, std::vector<const AggregateCall*>> aggregatesByHolder_;
    std::unordered_map<const AggregateCall*, AggregateState> aggregateStates_;

    // The page being laid out.
    PageBands* bands_ = nullptr;
    int pageIndex_ = -1;  // into report_.pages
    bool pageOpen_ = false;
    int firstPageOfBands_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;     // where the body (and each column) starts
    double bodyBottom_ = 0;  // where the column and page footers start
    int column_ = 0;
    bool bodyEmpty_ = true;     // nothing but reprinted headers in this column yet
    int breaks_ = 0;            // page and column breaks so far
    double printedHeight_ = 0;  // body bands printed so far
    long long bandsPrinted_ = 0;
    QSet<const Node*> startedOnce_;  // bands with StartNewPage printed before
    int lastBandPage_ = 0;           // where PrintBand put its band
    double lastBandTop_ = 0;
    // Current rows and counters.
    std::unordered_map<const ReportDataSource*, int> currentRow_;
    std::unordered_map<const DataBand*, LineCounter> lines_;
    std::vector<DataBand*> dataStack_;
    std::vector<const Node*> reprint_;  // headers printed again on each new page
    int outlineDepth_ = 0;
    int childDepth_ = 0;
    QHash<const Node*, Expression> outlineTexts_;
};

}  // namespace vantora::report::render
