/*
 * Lists the timetable schemes in a five-column tree and edits them through a name box, an enabled
 * box and an optional date range below the tree. Each command button runs its handler through
 * RunGuarded, calls one store function and passes that function's result to Done. Done treats an
 * empty string as success, calls the context's reload callback, rebuilds the tree and selects the
 * scheme the command touched. Tree row i always shows FSchemes[i], so the current row is also an
 * index into FSchemes, and a pointer from Selected lasts only until the next Refresh. Changing the
 * current row reloads the edit boxes through LoadFields.
 */
#include "ufrmSchemes.h"

#include "uClock.h"
#include "uEditorHelper.h"
#include "uMessages.h"
#include "uSchemeStore.h"
#include "uWindowKeys.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Column order of the tree, matching the five header labels and the five widths in CreateControls;
// only Status is used here, to colour that cell.
enum class TSchemeColumn { Name, Status, BeginDate, EndDate, Plans };
} // namespace

// The QWidget parent is nullptr, so the window is top-level. Controls must exist before
// ConnectEvents, because the connections take their pointers.
TfrmSchemes::TfrmSchemes(TEditorContext& context, QWidget* mainWindow) : QWidget(nullptr), FContext(context) {
    SetupEditorWindow(this, mainWindow, QStringLiteral("frmSchemes"), QStringLiteral("作息方案"), 620, 400);
    CreateControls();
    ConnectEvents();
}

void TfrmSchemes::CreateControls() {
    vstSchemes = MakeControl<QTreeWidget>(this, QStringLiteral("vstSchemes"), 10, 10, 600, 200);
    vstSchemes->setRootIsDecorated(false);
    vstSchemes->setHeaderLabels({QStringLiteral("方案名称"), QStringLiteral("状态"), QStringLiteral("开始日期"),
                                 QStringLiteral("结束日期"), QStringLiteral("计划数")});
    // One width per header label; the loop below assumes exactly five columns.
    const int widths[] = {200, 80, 110, 110, 70};
    for (int c = 0; c < 5; ++c)
        vstSchemes->header()->resizeSection(c, widths[c]);

    auto* lblName = MakeControl<QLabel>(this, QStringLiteral("lblSchemeName"), 10, 221, 75, 22);
    lblName->setText(QStringLiteral("方案名称:"));
    edtSchemeName = MakeControl<QLineEdit>(this, QStringLiteral("edtSchemeName"), 88, 220, 220, 24);
    lblName->setBuddy(edtSchemeName);
    chkSchemeEnabled = MakeControl<QCheckBox>(this, QStringLiteral("chkSchemeEnabled"), 325, 221, 80, 22);
    chkSchemeEnabled->setText(QStringLiteral("启用"));
    chkSchemeRange = MakeControl<QCheckBox>(this, QStringLiteral("chkSchemeRange"), 10, 253, 90, 22);
    chkSchemeRange->setText(QStringLiteral("日期范围:"));
    // Both date boxes start on the clock's current date; LoadFields changes them only for a scheme
    // whose two dates both parse.
    const QDate today = FContext.Clock.Now().date();
    deSchemeBegin = MakeDateBox(this, QStringLiteral("deSchemeBegin"), 105, 252, today);
    auto* lblTo = MakeControl<QLabel>(this, QStringLiteral("lblSchemeTo"), 235, 253, 20, 22);
    lblTo->setText(QStringLiteral("至"));
    deSchemeEnd = MakeDateBox(this, QStringLiteral("deSchemeEnd"), 260, 252, today);

    // Every command button shares this height and setup; only the name, caption, position and
    // width differ.
    const auto button = [this](const char* name, const QString& caption, int left, int top, int width) {
        auto* b = MakeControl<QPushButton>(this, QString::fromLatin1(name), left, top, width, 28);
        b->setText(caption);
        b->setAutoDefault(true);
        return b;
    };
    btnAddScheme = button("btnAddScheme", QStringLiteral("添加"), 10, 290, 80);
    btnEditScheme = button("btnEditScheme", QStringLiteral("修改"), 95, 290, 80);
    btnDeleteScheme = button("btnDeleteScheme", QStringLiteral("删除方案"), 180, 290, 100);
    btnCopyScheme = button("btnCopyScheme", QStringLiteral("复制方案"), 285, 290, 100);
    btnEnableOnly = button("btnEnableOnly", QStringLiteral("设为唯一启用的方案"), 10, 324, 190);
    btnMovePlans = button("btnMovePlans", QStringLiteral("移动计划到…"), 205, 324, 130);
    lblMsg = MakeHintLine(this, 10, 366, 500);
    btnClose = button("btnCloseSchemes", QStringLiteral("关闭"), 530, 362, 80);
}

void TfrmSchemes::ConnectEvents() {
    // Wraps a handler so that it runs inside RunGuarded. The close button is connected directly
    // and is the only one not wrapped.
    const auto guarded = [](auto work) { return [work] { RunGuarded(work); }; };
    connect(btnAddScheme, &QPushButton::clicked, this, guarded([this] { AddClick(); }));
    connect(btnEditScheme, &QPushButton::clicked, this, guarded([this] { EditClick(); }));
    connect(btnDeleteScheme, &QPushButton::clicked, this, guarded([this] { DeleteClick(); }));
    connect(btnCopyScheme, &QPushButton::clicked, this, guarded([this] { CopyClick(); }));
    connect(btnEnableOnly, &QPushButton::clicked, this, guarded([this] { EnableOnlyClick(); }));
    connect(btnMovePlans, &QPushButton::clicked, this, guarded([this] { MoveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Any change of the current row, including one made by SelectScheme, reloads the edit boxes,
    // except while Refresh blocks the tree's signals.
    connect(vstSchemes, &QTreeWidget::currentItemChanged, this, guarded([this] { LoadFields(); }));
    // Keeps the date boxes usable only while a range is ticked. LoadFields also sets them itself,
    // because setChecked emits toggled only when the state actually changes.
    connect(chkSchemeRange, &QCheckBox::toggled, this, [this](bool on) {
        deSchemeBegin->setEnabled(on);
        deSchemeEnd->setEnabled(on);
    });
}

void TfrmSchemes::ShowSchemes(const QString& schemeId) {
    // Clears the previous command's message; the prefix alone means there is nothing to report.
    lblMsg->setText(QStringLiteral("提示: "));
    Refresh();
    // An ID that matches no scheme leaves the selection Refresh kept. Signals are not blocked
    // here, so a match reloads the boxes.
    if (!schemeId.isEmpty())
        SelectScheme(schemeId);
    ShowEditorWindow(this);
}

void TfrmSchemes::Refresh() {
    // Read before FSchemes is replaced, because Selected indexes the old vector by row.
    const QString selected = SelectedScheme();
    FSchemes = ReadSchemes();
    // Looked up per scheme ID; a scheme absent from the hash gets QHash's default value, so it
    // shows 0 plans.
    const QHash<QString, int> counts = SchemePlanCounts();
    // Keeps currentItemChanged from calling LoadFields against a half-built tree. The blocker
    // lasts to the end of the function, so LoadFields is called explicitly at the end.
    const QSignalBlocker quiet(vstSchemes);
    vstSchemes->clear();
    for (const TSchemeRecord& s : FSchemes) {
        // A scheme whose begin date is kNoLimit shows kNoLimit in both date columns, whatever its
        // end date holds.
        const bool range = s.BeginDate != kNoLimit;
        auto* item =
            new QTreeWidgetItem(vstSchemes, {s.SchemeName, s.Status, range ? s.BeginDate : kNoLimit,
                                             range ? s.EndDate : kNoLimit, QString::number(counts.value(s.ID))});
        // Status text in green when the scheme is enabled, in red for any other status.
        item->setForeground(static_cast<int>(TSchemeColumn::Status),
                            s.Status == kStatusEnabled ? QColor(0, 128, 0) : QColor(255, 0, 0));
    }
    SelectScheme(selected);
    // If the previously selected scheme is gone, for example just deleted, the first row becomes
    // current; an empty list leaves no current item.
    if (!vstSchemes->currentItem() && vstSchemes->topLevelItemCount() > 0)
        vstSchemes->setCurrentItem(vstSchemes->topLevelItem(0));
    LoadFields();
}

const TSchemeRecord* TfrmSchemes::Selected() const {
    // A row outside FSchemes, or no current item, yields nullptr.
    const int row = vstSchemes->currentItem() ? vstSchemes->indexOfTopLevelItem(vstSchemes->currentItem()) : -1;
    return row >= 0 && row < static_cast<int>(FSchemes.size()) ? &FSchemes[static_cast<size_t>(row)] : nullptr;
}

QString TfrmSchemes::SelectedScheme() const {
    const TSchemeRecord* scheme = Selected();
    return scheme ? scheme->ID : QString();
}

void TfrmSchemes::SelectScheme(const QString& schemeId) {
    // Checks every row. With duplicate IDs the last match becomes current; with no match the
    // current row stays as it was.
    for (size_t i = 0; i < FSchemes.size(); ++i)
        if (FSchemes[i].ID == schemeId)
            vstSchemes->setCurrentItem(vstSchemes->topLevelItem(static_cast<int>(i)));
}

void TfrmSchemes::LoadFields() {
    const TSchemeRecord* scheme = Selected();
    const bool any = scheme != nullptr;
    // Add and Close stay usable without a selection; every other command needs one.
    for (QPushButton* b : {btnEditScheme, btnDeleteScheme, btnCopyScheme, btnEnableOnly, btnMovePlans})
        b->setEnabled(any);
    // With no selection the boxes keep whatever they last showed.
    if (!any)
        return;
    edtSchemeName->setText(scheme->SchemeName);
    chkSchemeEnabled->setChecked(scheme->Status == kStatusEnabled);
    const QDate begin = QDate::fromString(scheme->BeginDate, kDateFormat);
    const QDate end = QDate::fromString(scheme->EndDate, kDateFormat);
    // The range box is ticked only when both stored dates parse in kDateFormat. Otherwise the date
    // boxes are disabled but keep their previous dates.
    const bool range = begin.isValid() && end.isValid();
    chkSchemeRange->setChecked(range);
    deSchemeBegin->setEnabled(range);
    deSchemeEnd->setEnabled(range);
    if (range) {
        deSchemeBegin->setDate(begin);
        deSchemeEnd->setDate(end);
    }
}

// Carries the selected scheme's ID, or an empty one, even when used for Add. The name is trimmed,
// and an unticked range becomes kNoLimit for both dates.
TSchemeRecord TfrmSchemes::Fields() const {
    const bool range = chkSchemeRange->isChecked();
    return {SelectedScheme(), edtSchemeName->text().trimmed(),
            chkSchemeEnabled->isChecked() ? kStatusEnabled : kStatusDisabled,
            range ? deSchemeBegin->date().toString(kDateFormat) : kNoLimit,
            range ? deSchemeEnd->date().toString(kDateFormat) : kNoLimit};
}

// An empty problem means success. On failure nothing is reloaded, so the list and the boxes keep
// what they showed.
void TfrmSchemes::Done(const QString& problem, const QString& doneText, const QString& selectId) {
    if (!problem.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: ") + problem);
        return;
    }
    // The reload callback is optional and is called only when one is set.
    if (FContext.ReloadSchemes)
        FContext.ReloadSchemes();
    Refresh();
    // Runs after Refresh so the affected scheme wins over the kept selection. An empty selectId,
    // as after a delete, leaves Refresh's choice in place.
    SelectScheme(selectId);
    lblMsg->setText(QStringLiteral("提示: ") + doneText);
}

void TfrmSchemes::AddClick() {
    QString id;
    // AddScheme fills id with the new scheme's ID, so Done can select it.
    const QString problem = AddScheme(Fields(), &id);
    Done(problem, QStringLiteral("添加成功！"), id);
}

void TfrmSchemes::EditClick() {
    // The button is disabled without a selection, but this method is public and can be called
    // directly.
    if (!Selected())
        return;
    const TSchemeRecord scheme = Fields();
    Done(ChangeScheme(scheme), QStringLiteral("修改成功！"), scheme.ID);
}

void TfrmSchemes::DeleteClick() {
    const TSchemeRecord* scheme = Selected();
    if (!scheme)
        return;
    // The ID and name are copied because Done's Refresh replaces FSchemes, which would leave the
    // pointer dangling.
    const QString id = scheme->ID;
    const QString name = scheme->SchemeName;
    // Counted before deleting so both the question and the result message can state the number of
    // plans.
    const int plans = SchemePlanCounts().value(id);
    if (!Messages().ShowConfirm(QStringLiteral("确定删除方案“%1”及其全部 %2 个计划吗？").arg(name).arg(plans)))
        return;
    Done(DeleteScheme(id), QStringLiteral("已删除方案“%1”及其 %2 个计划").arg(name).arg(plans), {});
}

void TfrmSchemes::CopyClick(const QString& newName) {
    const TSchemeRecord* scheme = Selected();
    if (!scheme)
        return;
    const QString id = scheme->ID;
    QString name = newName;
    // A name given by the caller skips the dialog. The dialog offers the current name plus a copy
    // suffix, and Cancel ends the command with no change and no message.
    if (name.isEmpty()) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("复制方案"), QStringLiteral("新方案名称:"), QLineEdit::Normal,
                                     scheme->SchemeName + QStringLiteral(" 副本"), &ok);
        if (!ok)
            return;
    }
    QString copyId;
    const QString problem = CopyScheme(id, name.trimmed(), &copyId);
    // The copy is selected afterwards; the message says it was created disabled.
    Done(problem, QStringLiteral("已复制为“%1”（已禁用）").arg(name.trimmed()), copyId);
}

void TfrmSchemes::EnableOnlyClick() {
    const TSchemeRecord* scheme = Selected();
    if (!scheme)
        return;
    const QString id = scheme->ID;
    const QString name = scheme->SchemeName;
    // The scheme stays selected so its new status shows in the boxes.
    Done(EnableOnlyScheme(id), QStringLiteral("只有“%1”启用").arg(name), id);
}

void TfrmSchemes::MoveClick(const QString& targetId) {
    const TSchemeRecord* scheme = Selected();
    if (!scheme)
        return;
    const QString id = scheme->ID;
    QString target = targetId;
    // Without a given target, the person chooses from every other scheme. names and ids are built
    // in step, so the same index refers to the same scheme in both.
    if (target.isEmpty()) {
        QStringList names;
        std::vector<QString> ids;
        for (const TSchemeRecord& s : FSchemes)
            if (s.ID != id) {
                names << s.SchemeName;
                ids.push_back(s.ID);
            }
        // With only one scheme there is nowhere to move plans, so the dialog is not shown.
        if (names.isEmpty()) {
            lblMsg->setText(QStringLiteral("提示: 没有别的方案可以移入"));
            return;
        }
        bool ok = false;
        // The list is not editable, so the chosen text is always one of names and indexOf finds
        // it.
        const QString chosen = QInputDialog::getItem(this, QStringLiteral("移动计划"),
                                                     QStringLiteral("把“%1”的全部计划移到:").arg(scheme->SchemeName),
                                                     names, 0, false, &ok);
        if (!ok)
            return;
        target = ids[static_cast<size_t>(names.indexOf(chosen))];
    }
    int moved = 0;
    const QString problem = MoveSchemePlans(id, target, &moved);
    // MoveSchemePlans reports the number of plans moved, and the target scheme becomes the
    // selected one.
    Done(problem, QStringLiteral("已移动 %1 个计划").arg(moved), target);
}

void TfrmSchemes::keyPressEvent(QKeyEvent* event) {
    // Keys that HandleWindowKey does not take go to the default QWidget handling.
    if (!HandleWindowKey(this, event, nullptr))
        QWidget::keyPressEvent(event);
}
