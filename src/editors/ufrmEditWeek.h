#pragma once

#include "ufrmEditMaster.h"

#include <array>

class QCheckBox;
class QPushButton;

// The editor of weekly plans: a name and the weekdays to play on.
class TfrmEditWeek : public TfrmEditMaster {
    Q_OBJECT

public:
    TfrmEditWeek(TEditorContext& context, QWidget* mainWindow);

protected:
    bool CheckNameAndDate() override;
    bool LoadPlan(const TPlanRecord& plan) override;
    void ClearInput() override;
    bool ClearInputAfterEdit() const override { return true; }

private:
    QLabel* lbl4 = nullptr;
    std::array<QCheckBox*, 7> FDayBoxes{}; // chk1 (周一) .. chk7 (周日)
    QPushButton* btnWorkWeek = nullptr;
};
