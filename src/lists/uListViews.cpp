#include "uListViews.h"

#include "SqliteHelper.h"
#include "uPlanStore.h"
#include "uSchemeStore.h"
#include "uVirtualTreeHelper.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <vector>

namespace {

struct TColumnDef {
    const char16_t* Caption;
    int Width;
    bool Visible;
};

template <size_t N> void SetupColumns(TVirtualTreeAdapter& adapter, const TColumnDef (&columns)[N]) {
    adapter.BeginUpdate();
    adapter.ClearColumns();
    for (const TColumnDef& c : columns)
        adapter.AddColumn(QString::fromUtf16(c.Caption), c.Width, c.Visible);
    adapter.EndUpdate();
}

} // namespace

void SetupPlanColumns(TVirtualTreeAdapter& adapter) {
    static const TColumnDef kColumns[] = {
        {u"序号", 70, true},      {u"ID", 80, false},           {u"计划类型", 120, false},     {u"计划状态", 80, true},
        {u"计划名称", 150, true}, {u"播放日期", 100, true},     {u"开始时间", 100, true},      {u"结束时间", 100, true},
        {u"播放内容", 270, true}, {u"开始限制日期", 125, true}, {u"结束限制日期 ", 125, true}, {u"方案ID", 60, false},
        {u"方案", 100, true},
    };
    SetupColumns(adapter, kColumns);
}

void SetupHolidayColumns(TVirtualTreeAdapter& adapter) {
    static const TColumnDef kColumns[] = {
        {u"序号", 70, true},        {u"ID", 70, false},       {u"状态", 70, true},
        {u"节假日名称", 150, true}, {u"开始日期", 160, true}, {u"结束日期", 160, true},
    };
    SetupColumns(adapter, kColumns);
}

void SetupLogColumns(TVirtualTreeAdapter& adapter) {
    static const TColumnDef kColumns[] = {
        {u"序号", 70, true},
        {u"ID", 80, false},
        {u"消息生成时间", 135, true},
        {u"计划类型", 120, false},
        {u"计划状态", 110, true},
        {u"计划名称", 150, true},
        {u"播放日期", 100, true},
        {u"开始时间", 100, true},
        {u"结束时间", 100, true},
        {u"播放内容", 100, true},
        {u"开始限制日期", 125, true},
        {u"结束限制日期 ", 125, true},
        // Why a run did not sound to its end (the player's own text, naming the file); empty for the others.
        {u"原因", 300, true},
    };
    SetupColumns(adapter, kColumns);
}

void UsePlanListColours(TVirtualTreeAdapter& adapter) {
    adapter.Model()->SetCellStateRule([](const QString& text) {
        if (text == kStatusEnabled)
            return TCellState::Enabled;
        if (text == kStatusDisabled)
            return TCellState::Disabled;
        return TCellState::Plain;
    });
}

void UsePlayingListColours(TVirtualTreeAdapter& adapter) {
    adapter.Model()->SetCellStateRule([](const QString& text) {
        if (text == kStatusPlaying)
            return TCellState::Playing;
        if (text == kStatusWaiting)
            return TCellState::Waiting;
        if (text == kStatusPlayFailed)
            return TCellState::Failed;
        return TCellState::Plain;
    });
}

namespace {
// Where the named fields stand in a result (a table or a streamed row): looked up once per load.
template <typename TResult>
std::vector<int> FieldIndexes(const TResult& result, std::initializer_list<const char*> fields) {
    std::vector<int> columns;
    for (const char* field : fields)
        columns.push_back(result.FieldIndex(QString::fromLatin1(field)));
    return columns;
}

template <typename TResult> void AppendRow(TGridModel& model, const TResult& result, const std::vector<int>& columns) {
    const int row = model.AppendRow();
    model.SetCell(0, row, QString::number(row + 1));
    for (size_t c = 0; c < columns.size(); ++c)
        model.SetCell(static_cast<int>(c) + 1, row, result.FieldValByIndexAsString(columns[c]));
}

// A load that throws half-way leaves the list empty rather than showing some of its rows as all of them.
class TLoadGuard {
public:
    explicit TLoadGuard(TGridModel& model) : FModel(model) {}
    ~TLoadGuard() { FModel.AbortLoad(); }
    TLoadGuard(const TLoadGuard&) = delete;
    TLoadGuard& operator=(const TLoadGuard&) = delete;

private:
    TGridModel& FModel;
};

// A long list leaves a large part of the heap free when it is read; glibc keeps freed heap unless it lies at
// the top, so the program would go on holding what the load needed at its peak.
void ReturnFreedMemory(int rows) {
#ifdef __GLIBC__
    if (rows >= 1000)
        malloc_trim(0);
#else
    Q_UNUSED(rows);
#endif
}
} // namespace

void FillRows(TVirtualTreeAdapter& adapter, const QString& sql, const TSqlParams& params,
              std::initializer_list<const char*> fields) {
    TGridModel& model = *adapter.Model();
    const TLoadGuard guard(model);
    std::vector<int> columns;
    ForEachRow(sql, params, [&](const TSQLiteRow& row) {
        // The old rows go only once the query has run: a database that cannot be read leaves the list as it was.
        if (!model.Loading()) {
            model.BeginLoad();
            columns = FieldIndexes(row, fields);
        }
        AppendRow(model, row, columns);
    });
    model.BeginLoad(); // no rows at all: the list empties
    model.EndLoad();
    ReturnFreedMemory(model.RowCount());
}

THolidayRecord ReadHolidayRow(const TVirtualTreeAdapter& adapter, int row) {
    const auto c = [&](THolidayCell cell) { return adapter.GetCell(cell, row); };
    return {c(THolidayCell::ID), c(THolidayCell::Status), c(THolidayCell::HolidayName), c(THolidayCell::BeginDate),
            c(THolidayCell::EndDate)};
}

namespace {
// A plan's cells 1 to 12, in record order.
std::array<QString, 12> PlanCells(const TPlanRecord& p, const QString& schemeName) {
    return {p.ID,      p.PlanType, p.Status,         p.PlanName,     p.PlayDate, p.BeginTime,
            p.EndTime, p.MusicUrl, p.LimitBeginDate, p.LimitEndDate, p.SchemeID, schemeName};
}
} // namespace

QString SchemeNameOf(const std::vector<TSchemeRecord>& schemes, const QString& schemeId) {
    for (const TSchemeRecord& scheme : schemes)
        if (scheme.ID == schemeId)
            return scheme.SchemeName;
    return {};
}

void WritePlanRow(TVirtualTreeAdapter& adapter, int row, const TPlanRecord& p, const QString& schemeName) {
    int cell = static_cast<int>(TPlanCell::ID);
    for (const QString& text : PlanCells(p, schemeName))
        adapter.SetCell(cell++, row, text);
}

void ShowPlans(TVirtualTreeAdapter& adapter, const std::vector<TPlanRecord>& plans,
               const std::vector<TSchemeRecord>& schemes) {
    ShowRecords(adapter, plans,
                [&schemes](const TPlanRecord& p) { return PlanCells(p, SchemeNameOf(schemes, p.SchemeID)); });
}

void ShowHolidays(TVirtualTreeAdapter& adapter, const std::vector<THolidayRecord>& holidays) {
    ShowRecords(adapter, holidays, [](const THolidayRecord& h) {
        return std::array{h.ID, h.Status, h.HolidayName, h.BeginDate, h.EndDate};
    });
}

void LoadPlanList(TVirtualTreeAdapter& adapter, const QString& planType) {
    ShowPlans(adapter, ReadPlans(planType), ReadSchemes());
}

void LoadHolidayList(TVirtualTreeAdapter& adapter) {
    ShowHolidays(adapter, ReadHolidays());
}

TPlanRecord ReadPlanRow(const TVirtualTreeAdapter& adapter, int row) {
    const auto c = [&](TPlanCell cell) { return adapter.GetCell(cell, row); };
    return {c(TPlanCell::ID),           c(TPlanCell::PlanType), c(TPlanCell::Status),
            c(TPlanCell::PlanName),     c(TPlanCell::PlayDate), c(TPlanCell::BeginTime),
            c(TPlanCell::EndTime),      c(TPlanCell::MusicUrl), c(TPlanCell::LimitBeginDate),
            c(TPlanCell::LimitEndDate), c(TPlanCell::SchemeID)};
}
