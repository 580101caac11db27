// Timetable schemes in the main window: the pick list above the plan tabs (全部方案 or one scheme, filtering the
// four plan lists), the 方案 column of the plan lists, and the 作息方案 window.
#include "ufrmMain.h"

#include "uEditorContext.h"
#include "uListViews.h"
#include "uMessages.h"
#include "ufrmSchemes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString kAllSchemes = QStringLiteral("全部方案");
} // namespace

void TfrmMain::CreateSchemeRow(QVBoxLayout* layout, QLabel* tip) {
    // On the tip's row: a netbook's screen keeps the height for the plans.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tip);
    row->addStretch(1);
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("作息方案:"));
    label->setObjectName(QStringLiteral("lblSchemePick"));
    cbbSchemePick = new QComboBox(this);
    cbbSchemePick->setObjectName(QStringLiteral("cbbSchemePick"));
    cbbSchemePick->setMinimumContentsLength(10);
    cbbSchemePick->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbSchemePick->addItem(kAllSchemes, QString());
    label->setBuddy(cbbSchemePick);
    btnSchemes = new QPushButton(QStringLiteral("作息方案…"), this);
    btnSchemes->setObjectName(QStringLiteral("btnSchemes"));
    btnSchemes->setToolTip(QStringLiteral("添加、修改、复制、删除方案，设为唯一启用的方案"));
    row->addWidget(label);
    row->addWidget(cbbSchemePick);
    row->addWidget(btnSchemes);
    layout->addLayout(row);

    // Only the person's choice filters: a refill of the list keeps the filter.
    connect(cbbSchemePick, &QComboBox::activated, this,
            [this] { RunGuarded([this] { FLists.SetSchemeFilter(cbbSchemePick->currentData().toString()); }); });
    connect(btnSchemes, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { frmSchemes->ShowSchemes(FLists.SchemeFilter()); }); });
    connect(&Schedule(), &TSchedule::SchemesChanged, this, &TfrmMain::FillSchemePick);
}

void TfrmMain::CreateSchemeWindow() {
    FEditorContext->ChosenScheme = [this] { return FLists.SchemeFilter(); };
    FEditorContext->ReloadSchemes = [this] {
        FScheduler.LoadSchemes();
        FScheduler.LoadAllPlans();
    };
    frmSchemes = new TfrmSchemes(*FEditorContext, this);
    // The scheme's name right after the plan's name, where it is seen without scrolling.
    for (QTreeView* view : {vstOnce, vstDay, vstWeek, vstMonth}) {
        QHeaderView* header = view->header();
        header->moveSection(header->visualIndex(static_cast<int>(TPlanCell::Scheme)),
                            header->visualIndex(static_cast<int>(TPlanCell::PlanName)) + 1);
    }
}

void TfrmMain::FillSchemePick() {
    const auto& schemes = Schedule().Calendar().Schemes;
    cbbSchemePick->clear();
    cbbSchemePick->addItem(kAllSchemes, QString());
    for (const TSchemeRecord& scheme : schemes)
        cbbSchemePick->addItem(scheme.Status == kStatusEnabled ? scheme.SchemeName
                                                               : scheme.SchemeName + QStringLiteral(" (已禁用)"),
                               scheme.ID);
    // The lists' filter falls back to 全部方案 when its scheme is gone.
    const int shown = cbbSchemePick->findData(FLists.SchemeFilter());
    cbbSchemePick->setCurrentIndex(shown < 0 ? 0 : shown);
}
