#pragma once

#include "ufrmEditMaster.h"

// The editor of daily plans: a name; the day rule is fixed.
class TfrmEditDay : public TfrmEditMaster {
    Q_OBJECT

public:
    TfrmEditDay(TEditorContext& context, QWidget* mainWindow);

protected:
    bool CheckNameAndDate() override;
    bool LoadPlan(const TPlanRecord& plan) override;

private:
    QLabel* lbl4 = nullptr;
};
